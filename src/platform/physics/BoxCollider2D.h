#pragma once
// A rectangle of `size` world units (before the object's scale), turned with the object.
#include "platform/physics/Collider2D.h"

namespace platform {

class BoxCollider2D : public Collider2D {
  public:
    Vector2 size{1, 1};

    Shape shape() const override { return Shape::Box; }

    template <class V>
    void Reflect(V& v) {
        ReflectCollider(v);
        v("size", size);
    }
};

}  // namespace platform
