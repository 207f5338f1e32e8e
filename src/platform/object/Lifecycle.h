#pragma once
// The callback rules of components in one place: activation, enabling, and destruction.
// Every pass first collects weak references, so callbacks may create or destroy objects safely.
namespace platform {

class GameObject;
class Component;

class Lifecycle {
  public:
    // A subtree became active in the hierarchy (created, attached, loaded or activated).
    static void Activate(GameObject* root);
    // A subtree stops being active in the hierarchy.
    static void Deactivate(GameObject* root);
    static void SetEnabled(Component* component, bool enabled);
    // Runs OnDisable and OnDestroy, detaches the object from its parent or scene and deletes it.
    static void DestroyNow(GameObject* object);
    static void DestroyNow(Component* component);
};

}  // namespace platform
