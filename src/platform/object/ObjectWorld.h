#pragma once
// What game objects ask of the frame loop that runs them, without knowing it: the runtime makes itself
// the current world. Components that become active wait there for their Start, an object created
// without a parent becomes a root of its active scene, and destroyed objects wait in its queue.
#include <vector>

namespace platform {

class Component;
class GameObject;
class Object;
class Scene;

class ObjectWorld {
  public:
    virtual void QueueStart(Component* component) = 0;
    virtual void QueueDestroy(Object* object, double delay) = 0;
    virtual Scene* ActiveScene() = 0;
    // Loaded scenes and then the surviving objects' scene.
    virtual std::vector<Scene*> AllScenes() = 0;
    virtual void MoveToDontDestroyOnLoad(GameObject* object) = 0;

    static ObjectWorld& Current();
    static void SetCurrent(ObjectWorld* world);

  protected:
    ~ObjectWorld() = default;
};

}  // namespace platform
