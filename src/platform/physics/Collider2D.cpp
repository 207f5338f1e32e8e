/*
 * Puts a collider into the current world on enable and takes it out on disable or destruction; the
 * weak pointer lets it outlive that world, and Remove ignores one already out.
 */
#include "platform/physics/Collider2D.h"

#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/Physics2D.h"
#include "platform/scene/ComponentRegistry.h"

namespace platform {

Collider2D::~Collider2D() {
    if (auto world = _world.lock()) world->Remove(this);
}

void Collider2D::OnEnable() {
    if (_serial == 0) Physics2D::Current().Add(this);
}

void Collider2D::OnDisable() {
    if (auto world = _world.lock()) world->Remove(this);
}

}  // namespace platform

TERVANE_COMPONENT_NAMED(platform::BoxCollider2D, BoxCollider2D);
TERVANE_COMPONENT_NAMED(platform::CircleCollider2D, CircleCollider2D);
