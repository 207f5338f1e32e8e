#pragma once
// Weak reference to a game object or component. It reads as empty once its target is destroyed, so
// "if (ref)" is the test for "exists and is not destroyed".
#include <memory>
#include <type_traits>

#include "platform/base/Object.h"

namespace platform {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : _handle(target ? target->Handle() : nullptr) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : _handle(other.RawHandle()) {}

    T* Get() const { return _handle && _handle->target ? static_cast<T*>(_handle->target) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { _handle.reset(); }

    // Narrowing from a base reference, like dynamic_cast: empty when the target is not a T.
    template <class U>
    static Ref<T> Cast(const Ref<U>& other) {
        return Ref<T>(dynamic_cast<T*>(other.Get()));
    }

    const std::shared_ptr<ObjectHandle>& RawHandle() const { return _handle; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

  private:
    std::shared_ptr<ObjectHandle> _handle;
};

}  // namespace platform
