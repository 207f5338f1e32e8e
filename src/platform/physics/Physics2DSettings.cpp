/*
 * Hands the component's layer names and collision matrix to the current physics world and
 * withdraws them on disable. Apply registers the names first, because the matrix is filled by
 * looking names up as indices, then stores the world's layer generation. OnDisable compares that
 * number to tell whether these layers are still in force.
 */
#include "platform/physics/Physics2DSettings.h"

#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

void Physics2DSettings::Apply() {
    Physics2D& world = Physics2D::Current();
    auto fail = [&](const std::string& what) {
        Log::Error("Physics2DSettings of '" + gameObject()->Path() + "': " + what);
    };
    if (!world.SetLayers(layers)) {
        fail("at most " + std::to_string(Physics2D::kMaxLayers) + " layers, each named once");
        return;
    }
    if (!collisions.empty()) {
        // Listed pairs are only ever switched on below, so the whole matrix is cleared first.
        for (int a = 0; a < Physics2D::kMaxLayers; ++a)
            for (int b = 0; b < Physics2D::kMaxLayers; ++b)
                world.SetLayerCollision(a, b, false);
        for (auto& [name, touched] : collisions) {
            int a = world.NameToLayer(name);
            // The loop goes on after an unknown name, so one run reports all of them.
            if (a < 0) fail("collisions name an unknown layer '" + name + "'");
            for (auto& other : touched) {
                int b = world.NameToLayer(other);
                if (b < 0) fail("collisions of '" + name + "' name an unknown layer '" + other + "'");
                if (a >= 0 && b >= 0) world.SetLayerCollision(a, b, true);
            }
        }
    }
    _applied = world.layerGeneration();
}

void Physics2DSettings::OnDisable() {
    Physics2D* world = Physics2D::CurrentOrNull();
    // Only if no other settings took over since.
    if (world && _applied == world->layerGeneration()) world->ResetLayers();
    _applied = 0;
}

}  // namespace platform

TERVANE_COMPONENT_NAMED(platform::Physics2DSettings, Physics2DSettings);
