#pragma once
// The engine's one owner of time and of the object world: the frame loop, the scheduler, the scenes, the
// destroy queue and the built-in assets. One frame, always in this order:
//   1. compute real and scaled frame time;
//   2. poll input (back-end hooks), then the services (the network, the package system), never blocking;
//   3. run Start for components that became active since the last frame;
//   4. Update, then LateUpdate, of every active and enabled component;
//   5. resume coroutines and fire timers that are due, then tweens (hooks);
//   6. deliver trigger contacts (the Physics2D hook: overlaps found first, enter events sent after);
//   7. finish scene loads;
//   8. destroy queued objects whose time has come;
//   9. render (hook).
// Objects added during a pass take part from the next pass on.
// Between two frames, a real-time loop that waits out its frame may be woken by a worker thread with
// finished work (FrameWake): PollBetweenFrames then runs steps 2's services, 5's resumption of the flows
// those completions resume, 7 and 8, so a chain of requests, disk work and a scene load is not held to one
// link a frame. Frame time does not advance there, and input, Start, Update, timers, tweens, triggers and
// rendering wait for the next frame.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/base/Ref.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Objects.h"
#include "platform/runtime/FrameService.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Scheduler.h"
#include "platform/time/Time.h"

namespace platform {

enum class FramePhase { Poll, AfterCoroutines, Triggers, Render };

class Runtime final : public ObjectWorld {
  public:
    explicit Runtime(std::filesystem::path builtinData = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Get();
    static Runtime* TryGet();

    TimeState& time() { return _time; }
    Scheduler& scheduler() { return _scheduler; }
    SceneManager& scenes() { return _scenes; }
    Resources& resources() { return _resources; }

    // One frame of `realSeconds`.
    void Step(float realSeconds);
    // Between frames (see above); never inside Step.
    void PollBetweenFrames();
    // Where the last frame's time went, in microseconds: the poll step; Start, Update and LateUpdate;
    // coroutines, timers, tweens and triggers; scene loads and the destroy queue; rendering.
    struct PhaseTimes {
        int64_t poll = 0, updates = 0, coroutines = 0, loads = 0, render = 0;
    };
    const PhaseTimes& lastPhases() const { return _phases; }
    void AddFrameHook(FramePhase phase, std::function<void()> hook);
    // Polls `service` in the poll step of every later frame, in the order services were added.
    // NOTE: the runtime does not own it. A service that is destroyed before the runtime is removed first.
    void AddService(FrameService& service);
    void RemoveService(FrameService& service);

    void QueueStart(Component* component) override;
    void QueueDestroy(Object* object, double delay) override;
    Scene* ActiveScene() override { return _scenes.ActiveScene(); }
    std::vector<Scene*> AllScenes() override { return _scenes.AllScenes(); }
    void MoveToDontDestroyOnLoad(GameObject* object) override { _scenes.MoveToDontDestroyOnLoad(object); }

  private:
    void PollServices();
    void RunStarts();
    void RunUpdates();
    void RunDestroyQueue();

    struct QueuedDestroy {
        std::weak_ptr<ObjectHandle> target;
        double due;
    };

    TimeState _time;
    Scheduler _scheduler;
    Resources _resources;
    SceneManager _scenes;
    std::vector<Ref<Component>> _pendingStart;
    std::vector<QueuedDestroy> _destroyQueue;
    std::vector<std::pair<FramePhase, std::function<void()>>> _hooks;
    std::vector<FrameService*> _services;
    PhaseTimes _phases;
};

}  // namespace platform
