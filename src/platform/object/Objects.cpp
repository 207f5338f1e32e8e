/*
 * Forwards the free functions: delayed destroys wait in the current world's queue, immediate ones
 * run Lifecycle before they return.
 */
#include "platform/object/Objects.h"

#include "platform/object/Lifecycle.h"

namespace platform {

void Destroy(GameObject* object, float delay) {
    // Null is dropped before the world is looked up, so it needs no current world.
    if (!object) return;
    ObjectWorld::Current().QueueDestroy(object, delay);
}

void Destroy(Component* component, float delay) {
    if (component) ObjectWorld::Current().QueueDestroy(component, delay);
}

void DestroyImmediate(GameObject* object) {
    Lifecycle::DestroyNow(object);
}
void DestroyImmediate(Component* component) {
    Lifecycle::DestroyNow(component);
}

void DontDestroyOnLoad(GameObject* object) {
    ObjectWorld::Current().MoveToDontDestroyOnLoad(object);
}

}  // namespace platform
