#pragma once
// What game objects ask of the frame loop that runs them, without knowing it: the runtime makes itself
// the current world. Components that become active wait there for their Start, and an object created
// without a parent becomes a root of its active scene.
namespace platform {

class Component;
class Scene;

class ObjectWorld {
  public:
    virtual void QueueStart(Component* component) = 0;
    virtual Scene* ActiveScene() = 0;

    static ObjectWorld& Current();
    static void SetCurrent(ObjectWorld* world);

  protected:
    ~ObjectWorld() = default;
};

}  // namespace platform
