#pragma once
// The trigger-contact world of the frame loop: the colliders that are active and enabled, the named
// physics layers and which pairs of layers touch. Once a frame, in the frame loop's trigger step, it finds
// the pairs that began to overlap since the step before (a uniform grid over the colliders' bounds, then
// the exact shapes), and only then sends each new pair its enter events, checking before every call that
// both colliders and the receiver are still alive, active and in the world: an event may deactivate or
// destroy anything. A collider that leaves the world drops its contacts silently, so when it comes back
// (a pooled object) an overlap enters anew.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/base/Vector.h"

namespace platform {

class Collider2D;
class GameObject;

class Physics2D {
  public:
    static constexpr int kMaxLayers = 32;

    // The world of the running frame loop, made on first use; it lives as long as that frame loop.
    static Physics2D& Current();
    static Physics2D* CurrentOrNull();

    Physics2D();
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // Layer names by number: "Default" is layer 0 whether listed or not. Every pair of layers touches until
    // SetLayerCollision says otherwise. False (and nothing changed) for more than kMaxLayers names or a
    // name given twice.
    bool SetLayers(const std::vector<std::string>& names);
    // Back to the one "Default" layer.
    void ResetLayers();
    // -1 for a name that is not a layer.
    int NameToLayer(std::string_view name) const;
    const std::vector<std::string>& layers() const { return _layerNames; }
    // Changes with every new layer table.
    uint64_t layerGeneration() const { return _layerGeneration; }
    void SetLayerCollision(int a, int b, bool touch);
    bool GetLayerCollision(int a, int b) const;

    // The trigger step: find the pairs that began to overlap and send their enter events.
    void Step();

    size_t colliderCount() const { return _colliders.size(); }
    // Pairs overlapping as of the last step.
    size_t contactCount() const { return _contactCount; }

  private:
    friend class Collider2D;

    // A collider's shape in world units, as of this step.
    struct Body {
        Collider2D* collider;
        GameObject* object;
        uint64_t serial;
        Vector2 centre;
        Vector2 half;  // box: half size along its own axes; circle: radius in x
        float cos, sin;
        bool circle, trigger;
        int layer;
        float minX, minY, maxX, maxY;
        int cellX0, cellY0, cellX1, cellY1;
    };
    // What the pair search reads of a body, packed together for the cache.
    struct Bounds {
        float minX, minY, maxX, maxY;
        int32_t cellX0, cellY0;
        uint32_t layerBit, touches;
    };
    struct Contact {
        uint64_t lo, hi;  // serials, lo < hi
        uint32_t a, b;    // bodies of this step: a has the serial lo
    };
    struct Enter {
        Ref<Collider2D> a, b;
        uint64_t serialA, serialB;
    };

    void Add(Collider2D* collider);
    void Remove(Collider2D* collider);
    int LayerOf(Collider2D* collider);
    void BuildBodies();
    void BuildGrid();
    void FindContacts();
    bool Overlap(const Body& a, const Body& b) const;
    static void Deliver(const Enter& e, bool toA);

    std::weak_ptr<Physics2D> _self;
    std::vector<Collider2D*> _colliders;
    uint64_t _nextSerial = 0;
    std::vector<std::string> _layerNames;
    uint32_t _touch[kMaxLayers];
    uint64_t _layerGeneration = 1;

    // Scratch of one step, kept to spare the allocations.
    std::vector<Body> _bodies;
    std::vector<Bounds> _bounds;
    float _cell = 1, _originX = 0, _originY = 0;
    int _cellsX = 1, _cellsY = 1;
    std::vector<uint32_t> _cellStart;
    std::vector<uint32_t> _cellItems;
    std::vector<uint32_t> _cellFill;
    std::vector<Contact> _found;
    size_t _contactCount = 0;
    std::vector<Enter> _enters;
};

}  // namespace platform
