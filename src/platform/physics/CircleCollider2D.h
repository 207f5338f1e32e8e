#pragma once
// A circle of `radius` world units, scaled by the larger of the object's two scale factors.
#include "platform/physics/Collider2D.h"

namespace platform {

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

    Shape shape() const override { return Shape::Circle; }

    template <class V>
    void Reflect(V& v) {
        ReflectCollider(v);
        v("radius", radius);
    }
};

}  // namespace platform
