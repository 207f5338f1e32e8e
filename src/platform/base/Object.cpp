/*
 * Numbers objects from 1 and empties the shared handle when one is destroyed.
 */
#include "platform/base/Object.h"

namespace platform {
namespace {
uint64_t g_nextId = 1;
}

Object::Object() : _id(g_nextId++), _handle(std::make_shared<ObjectHandle>(ObjectHandle{this})) {}

Object::~Object() {
    _handle->target = nullptr;
}

}  // namespace platform
