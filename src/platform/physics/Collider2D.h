#pragma once
// The area of an object that takes part in trigger contacts, on a named physics layer. Whether two layers
// touch is the layer matrix of Physics2D. A collider is in the world while it is active and enabled;
// leaving it (deactivation, disabling, destruction) ends its contacts without an event.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

class Physics2D;

class Collider2D : public Component {
  public:
    ~Collider2D() override;

    // Contacts are reported when at least one of the two colliders is a trigger; there is no collision
    // response, so a pair of solid colliders reports nothing.
    bool isTrigger = true;
    std::string layer = "Default";
    // Centre of the shape in the object's own space.
    Vector2 offset{};

    enum class Shape { Box, Circle };
    virtual Shape shape() const = 0;

    // Whether the collider is in the world now.
    bool isInWorld() const { return _serial != 0; }

  protected:
    template <class V>
    void ReflectCollider(V& v) {
        v("isTrigger", isTrigger);
        v("layer", layer);
        v("offset", offset);
    }
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class Physics2D;

    std::weak_ptr<Physics2D> _world;
    size_t _slot = 0;
    uint64_t _serial = 0;  // this stay in the world; 0 when outside it
    // Serials, all above this one's, of the colliders it overlapped at the last step.
    std::vector<uint64_t> _touching;
    // The layer name as last resolved, and the world's layer table it was resolved against.
    std::string _resolvedName;
    uint64_t _resolvedGeneration = 0;
    int _layerIndex = 0;
};

}  // namespace platform
