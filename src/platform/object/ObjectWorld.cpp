/*
 * Keeps the pointer behind Current, which must be set before anything dereferences it.
 */
#include "platform/object/ObjectWorld.h"

namespace platform {
namespace {

ObjectWorld* g_world = nullptr;

}  // namespace

ObjectWorld& ObjectWorld::Current() {
    return *g_world;
}

void ObjectWorld::SetCurrent(ObjectWorld* world) {
    g_world = world;
}

}  // namespace platform
