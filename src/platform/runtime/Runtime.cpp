/*
 * Runs the engine's frame as a fixed sequence of passes over state the runtime owns. The clock
 * moves once, at the start of Step, so the later passes of that frame compare against one value of
 * _time.time. QueueStart and QueueDestroy only append; RunStarts and RunDestroyQueue drain those
 * lists later in the sequence. Callbacks may change the world under a pass, so the passes walk a
 * snapshot and check each entry again before they use it.
 */
#include "platform/runtime/Runtime.h"

#include <algorithm>
#include <chrono>

#include "platform/base/Log.h"
#include "platform/object/Component.h"
#include "platform/object/Lifecycle.h"

namespace platform {
namespace {
Runtime* g_runtime = nullptr;
}

// Needs a live Runtime; code that may run before or after one asks TryGet, which then gives null.
Runtime& Runtime::Get() {
    return *g_runtime;
}
Runtime* Runtime::TryGet() {
    return g_runtime;
}

// The scheduler is built from _time and the scenes from _resources, so the header must keep
// declaring them in that order. An empty path means no build list is loaded.
Runtime::Runtime(std::filesystem::path builtinData)
    : _scheduler(_time),
      _resources(builtinData.empty() ? std::filesystem::path{} : builtinData / "Resources"),
      _scenes(_resources) {
    g_runtime = this;
    Scheduler::SetCurrent(&_scheduler);
    Resources::SetCurrent(&_resources);
    ObjectWorld::SetCurrent(this);
    if (!builtinData.empty()) _scenes.LoadBuildList(builtinData);
}

Runtime::~Runtime() {
    // Goes first, while the scheduler, resources and world are still published, since teardown
    // code may use them. The queues are cleared after it, which also drops whatever the teardown
    // queued.
    _scenes.DestroyAll();
    _pendingStart.clear();
    _destroyQueue.clear();
    Scheduler::SetCurrent(nullptr);
    if (g_runtime == this) {
        g_runtime = nullptr;
        Resources::SetCurrent(nullptr);
        ObjectWorld::SetCurrent(nullptr);
    }
}

void Runtime::AddFrameHook(FramePhase phase, std::function<void()> hook) {
    _hooks.emplace_back(phase, std::move(hook));
}

// Adding a service twice keeps one entry, so it is polled once a pass.
void Runtime::AddService(FrameService& service) {
    if (std::find(_services.begin(), _services.end(), &service) == _services.end())
        _services.push_back(&service);
}

void Runtime::RemoveService(FrameService& service) {
    std::erase(_services, &service);
}

void Runtime::QueueStart(Component* component) {
    _pendingStart.emplace_back(component);
}

void Runtime::QueueDestroy(Object* object, double delay) {
    // A negative delay counts as zero; at time 12.0 a delay of 1.5 is due at 13.5. The weak handle
    // lets the object die earlier by another way.
    _destroyQueue.push_back({object->Handle(), _time.time + std::max(0.0, delay)});
}

void Runtime::Step(float realSeconds) {
    auto runHooks = [this](FramePhase phase) {
        for (size_t i = 0; i < _hooks.size(); ++i)
            if (_hooks[i].first == phase) _hooks[i].second();
    };
    using clock = std::chrono::steady_clock;
    auto mark = clock::now();
    // Stores the time since the last mark and moves the mark, so the phases follow each other
    // without gaps.
    auto lap = [&mark](int64_t& into) {
        auto now = clock::now();
        into = std::chrono::duration_cast<std::chrono::microseconds>(now - mark).count();
        mark = now;
    };
    _scenes.SetInFrame(true);
    _time.Advance(realSeconds);
    runHooks(FramePhase::Poll);
    PollServices();
    lap(_phases.poll);
    RunStarts();
    RunUpdates();
    lap(_phases.updates);
    _scheduler.Tick();
    runHooks(FramePhase::AfterCoroutines);
    runHooks(FramePhase::Triggers);
    lap(_phases.coroutines);
    _scenes.FinishLoads();
    RunDestroyQueue();
    _scenes.SetInFrame(false);
    lap(_phases.loads);
    runHooks(FramePhase::Render);
    lap(_phases.render);
}

void Runtime::PollBetweenFrames() {
    _scenes.SetInFrame(true);
    PollServices();
    _scheduler.ResumePosted();
    _scenes.FinishLoads();
    // The clock has not moved, but an object queued with no delay since the last frame is already
    // due.
    RunDestroyQueue();
    _scenes.SetInFrame(false);
}

void Runtime::PollServices() {
    // A service's callbacks may add or remove services: each runs only while it is still added.
    auto services = _services;
    for (FrameService* service : services)
        if (std::find(_services.begin(), _services.end(), service) != _services.end()) service->Poll();
}

void Runtime::RunStarts() {
    std::vector<Ref<Component>> starting;
    // A component queued by another's Start lands in the emptied list and waits for the next
    // frame.
    starting.swap(_pendingStart);
    for (auto& ref : starting) {
        Component* c = ref.Get();
        // The started flag makes a component that was queued twice start once.
        if (!c || c->_started || c->_destroyed) continue;
        if (!c->IsActiveAndEnabled()) {
            // Start waits until the component is active and enabled again.
            c->_startQueued = false;
            continue;
        }
        c->_started = true;
        c->Start();
    }
}

void Runtime::RunUpdates() {
    // Collected before the first call, and used for both loops: all Updates finish before the
    // first LateUpdate.
    std::vector<Ref<Component>> live;
    for (Scene* scene : _scenes.AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            for (Component* c : root->GetComponentsInChildren<Component>(false))
                if (c->_started) live.emplace_back(c);
    for (auto& ref : live)
        if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) c->Update();
    for (auto& ref : live)
        if (Component* c = ref.Get(); c && c->IsActiveAndEnabled()) c->LateUpdate();
}

void Runtime::RunDestroyQueue() {
    // Due entries leave the queue before anything is destroyed, because destruction may call
    // QueueDestroy and change the vector.
    std::vector<std::weak_ptr<ObjectHandle>> due;
    std::erase_if(_destroyQueue, [&](const QueuedDestroy& q) {
        if (q.due > _time.time) return false;
        due.push_back(q.target);
        return true;
    });
    for (auto& weak : due) {
        auto handle = weak.lock();
        // Already gone, for example queued twice.
        if (!handle || !handle->target) continue;
        if (auto* go = dynamic_cast<GameObject*>(handle->target)) {
            Lifecycle::DestroyNow(go);
        } else if (auto* c = dynamic_cast<Component*>(handle->target)) {
            Lifecycle::DestroyNow(c);
        }
    }
}

}  // namespace platform
