#pragma once
// An event of a video player that components listen to: one listener per owner (attaching again for the
// same owner replaces its listener, so a handler is never attached twice), held weakly, so a listener
// whose owner is gone is dropped silently.
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "platform/base/Object.h"

namespace platform {

template <class... Args>
class PlayerEvent {
  public:
    void Attach(const Object& owner, std::function<void(Args...)> listener) {
        Detach(owner);
        _listeners.push_back({owner.Handle(), &owner, std::move(listener)});
    }
    void Detach(const Object& owner) {
        std::erase_if(_listeners,
                      [&](const Listener& l) { return l.ownerPtr == &owner || l.owner.expired(); });
    }
    size_t size() const { return _listeners.size(); }

    void Invoke(Args... args) {
        // A copy: a listener may attach, detach or destroy the player.
        auto listeners = _listeners;
        for (auto& l : listeners) {
            auto owner = l.owner.lock();
            if (owner && owner->target && l.fn) l.fn(args...);
        }
    }

  private:
    struct Listener {
        std::weak_ptr<ObjectHandle> owner;
        const Object* ownerPtr;
        std::function<void(Args...)> fn;
    };
    std::vector<Listener> _listeners;
};

}  // namespace platform
