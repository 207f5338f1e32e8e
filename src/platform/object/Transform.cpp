/*
 * Converts between an object's local space and the world by walking up the parent chain on each
 * call. Nothing is cached, so a changed local field shows at once in all descendants.
 */
#include "platform/object/Transform.h"

#include <cmath>
#include <numbers>

namespace platform {
namespace {
Vector3 Rotate(Vector3 v, float degrees) {
    float r = degrees * std::numbers::pi_v<float> / 180.f;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

Transform* Transform::parent() const {
    GameObject* p = gameObject() ? gameObject()->parent() : nullptr;
    return p ? p->transform() : nullptr;
}

// Scales, rotates, then offsets, and lets the parent do the same. With scale 2, z angle 90 and
// position (5, 0, 0), the point (1, 0, 0) becomes (2, 0, 0), (0, 2, 0) and finally (5, 2, 0).
Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 scaled{local.x * localScale.x, local.y * localScale.y, local.z * localScale.z};
    Vector3 p = Rotate(scaled, localEulerAngles.z) + localPosition;
    if (auto* t = parent()) return t->TransformPoint(p);
    return p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p = world;
    // Undoes the outermost parent first, then this object's steps in reverse order.
    if (auto* t = parent()) p = t->InverseTransformPoint(world);
    p = Rotate(p - localPosition, -localEulerAngles.z);
    // An axis scaled to zero has no inverse; it gives 0 instead of infinity or NaN.
    auto div = [](float a, float b) { return b == 0 ? 0.f : a / b; };
    return {div(p.x, localScale.x), div(p.y, localScale.y), div(p.z, localScale.z)};
}

Vector3 Transform::position() const {
    if (auto* t = parent()) return t->TransformPoint(localPosition);
    return localPosition;
}

void Transform::SetPosition(Vector3 world) {
    if (auto* t = parent()) {
        localPosition = t->InverseTransformPoint(world);
    } else {
        localPosition = world;
    }
}

Vector3 Transform::lossyScale() const {
    Vector3 s = localScale;
    for (auto* t = parent(); t; t = t->parent())
        s = {s.x * t->localScale.x, s.y * t->localScale.y, s.z * t->localScale.z};
    return s;
}

float Transform::worldRotationZ() const {
    float z = localEulerAngles.z;
    // The sum is not wrapped: 270 under 180 gives 450.
    for (auto* t = parent(); t; t = t->parent())
        z += t->localEulerAngles.z;
    return z;
}

void Transform::CopyLocalFrom(const Transform& other) {
    localPosition = other.localPosition;
    localEulerAngles = other.localEulerAngles;
    localScale = other.localScale;
}

}  // namespace platform
