#pragma once
// Base of everything that can be held weakly: game objects, components. Its handle outlives it and
// reads as empty from the moment the object is gone, which is what Ref<T> relies on.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class Object;

struct ObjectHandle {
    Object* target = nullptr;
};

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint64_t InstanceId() const { return _id; }
    const std::shared_ptr<ObjectHandle>& Handle() const { return _handle; }

  private:
    uint64_t _id;
    std::shared_ptr<ObjectHandle> _handle;
};

}  // namespace platform
