#include "platform/sprite/Camera.h"

#include "platform/display/Screen.h"
#include "platform/object/Objects.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/sprite/SpriteRenderer.h"

namespace platform {
namespace {
// NOTE: cameras that are active and enabled, in the order they became so. A camera is in it exactly from
// OnEnable to OnDisable (or its destruction), so the pointers never outlive their cameras.
std::vector<Camera*> g_enabled;
}  // namespace

Camera::~Camera() {
    std::erase(g_enabled, this);
}

void Camera::OnEnable() {
    g_enabled.push_back(this);
}

void Camera::OnDisable() {
    std::erase(g_enabled, this);
}

Camera* Camera::main() {
    for (Camera* c : g_enabled)
        if (c->gameObject()->CompareTag("MainCamera")) return c;
    return g_enabled.empty() ? nullptr : g_enabled.front();
}

float Camera::UnitsPerPixel() const {
    return 2 * orthographicSize / static_cast<float>(std::max(1, Screen::height()));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    float unit = UnitsPerPixel();
    Vector3 eye = transform()->position();
    float halfW = Screen::width() / 2.0f, halfH = Screen::height() / 2.0f;
    return {eye.x + (screen.x - halfW) * unit, eye.y + (halfH - screen.y) * unit, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    float unit = UnitsPerPixel();
    Vector3 eye = transform()->position();
    float halfW = Screen::width() / 2.0f, halfH = Screen::height() / 2.0f;
    return {halfW + (world.x - eye.x) / unit, halfH - (world.y - eye.y) / unit, world.z};
}

}  // namespace platform

TERVANE_COMPONENT_NAMED(platform::Camera, Camera);
TERVANE_COMPONENT_NAMED(platform::SpriteRenderer, SpriteRenderer);
