/*
 * Drives coroutines and timers from a single list of each. Start registers a root and runs it at
 * once through Resume; while it runs, _currentRoot names it, so that an awaitable's wait is filed
 * under the right root. Tick and ResumePosted take waits that are ready out of _waits and hand
 * them back to Resume, which drops, stops or finishes the root as needed. Roots are looked up by
 * id, not kept by pointer, because any resumed code may start or stop others. A time state
 * supplied from outside is read, never advanced here.
 */
#include "platform/time/Scheduler.h"

#include <algorithm>

#include "platform/base/Log.h"

namespace platform {
namespace {
Scheduler* g_current = nullptr;
// Root ids are unique for the whole process, so a resume token that outlived its scheduler (a test's
// runtime) can never name a root of the next one.
Scheduler::RootId g_nextRoot = 1;
}  // namespace

// Needs an earlier SetCurrent with a live scheduler; CurrentOrNull is for callers that may run
// without one.
Scheduler& Scheduler::Current() {
    return *g_current;
}
Scheduler* Scheduler::CurrentOrNull() {
    return g_current;
}
void Scheduler::SetCurrent(Scheduler* s) {
    g_current = s;
}

Scheduler::~Scheduler() {
    // Frames are destroyed oldest first; a frame's destructors may not start new roots here.
    _waits.clear();
    while (!_roots.empty()) {
        auto root = std::move(_roots.back());
        _roots.pop_back();
    }
}

// The task runs up to its first suspension before this returns, so the returned id may already
// belong to a finished root. An invalid task gives 0, which no root has, as ids count from 1.
Scheduler::RootId Scheduler::Start(Task<void> task, const Object* owner, std::string label) {
    if (!task.Valid()) return 0;
    auto root = std::make_unique<Root>();
    root->id = g_nextRoot++;
    root->task = std::move(task);
    root->hasOwner = owner != nullptr;
    if (owner) root->owner = owner->Handle();
    root->label = std::move(label);
    RootId id = root->id;
    // The id and handle are copied out first, since moving the root into the list leaves the local
    // pointer null.
    auto handle = root->task.RawHandle();
    _roots.push_back(std::move(root));
    Resume(id, handle);
    return id;
}

Scheduler::Root* Scheduler::FindRoot(RootId id) {
    for (auto& r : _roots)
        if (r->id == id) return r.get();
    return nullptr;
}

const Scheduler::Root* Scheduler::FindRoot(RootId id) const {
    for (auto& r : _roots)
        if (r->id == id) return r.get();
    return nullptr;
}

bool Scheduler::IsRunning(RootId id) const {
    return FindRoot(id) != nullptr;
}

bool Scheduler::OwnerGone(const Root& r) const {
    // An empty weak pointer alone could not tell a root without an owner from one whose owner is
    // gone.
    if (!r.hasOwner) return false;
    auto h = r.owner.lock();
    return !h || !h->target;
}

// The root is looked up before the handle is touched: when it is gone, its frames are destroyed
// and the handle dangles.
void Scheduler::Resume(RootId id, std::coroutine_handle<> h) {
    Root* root = FindRoot(id);
    if (!root) return;
    if (OwnerGone(*root)) {
        EraseRoot(id);
        return;
    }
    // Resumes nest when a running coroutine calls Start, so the outer root's id is put back
    // afterwards for its later waits.
    RootId previous = _currentRoot;
    _currentRoot = id;
    root->running = true;
    h.resume();
    _currentRoot = previous;
    root = FindRoot(id);
    if (!root) return;
    root->running = false;
    // The coroutine has suspended by now, so a stop asked for while it ran can destroy the frame.
    if (root->stopRequested) {
        EraseRoot(id);
        return;
    }
    FinishIfDone(id);
}

void Scheduler::FinishIfDone(RootId id) {
    Root* root = FindRoot(id);
    if (!root || !root->task.Done()) return;
    // Only the root's own exception ends up here; one from a nested task is rethrown at the
    // co_await and may be caught there.
    if (auto ex = root->task.RawHandle().promise().exception) {
        try {
            std::rethrow_exception(ex);
        } catch (const std::exception& e) {
            Log::Error("coroutine '" + root->label + "' ended by an exception: " + e.what());
        } catch (...) {
            Log::Error("coroutine '" + root->label + "' ended by an unknown exception");
        }
    }
    EraseRoot(id);
}

void Scheduler::EraseRoot(RootId id) {
    // Waits go first, so none left in the list points into the frame destroyed below.
    std::erase_if(_waits, [id](const Wait& w) { return w.root == id; });
    auto it = std::find_if(_roots.begin(), _roots.end(), [id](auto& r) { return r->id == id; });
    if (it == _roots.end()) return;
    // NOTE: move the root out first: destroying its frame may run destructors that stop other roots.
    auto root = std::move(*it);
    _roots.erase(it);
    root.reset();
}

void Scheduler::Stop(RootId id) {
    Root* root = FindRoot(id);
    if (!root) return;
    if (root->running) {
        // The frame is on the stack; it is destroyed once it suspends.
        root->stopRequested = true;
        std::erase_if(_waits, [id](const Wait& w) { return w.root == id; });
        return;
    }
    EraseRoot(id);
}

void Scheduler::StopOwner(const Object* owner) {
    // Ids are gathered before stopping anything, because Stop may erase from the list being
    // walked. Roots whose owner has already gone are swept up too.
    std::vector<RootId> ids;
    for (auto& r : _roots) {
        if (!r->hasOwner) continue;
        auto h = r->owner.lock();
        if (!h || h->target == owner || !h->target) ids.push_back(r->id);
    }
    for (RootId id : ids)
        Stop(id);
}

double Scheduler::Now(TimeKind kind) const {
    return kind == TimeKind::Scaled ? _time.time : _time.unscaledTime;
}

void Scheduler::WaitFor(std::coroutine_handle<> h, double seconds, TimeKind kind) {
    Wait w{kind == TimeKind::Scaled ? Wait::Kind::Scaled : Wait::Kind::Real, _currentRoot, h};
    // The end is fixed on the chosen clock at registration: 0.5 seconds asked for at 12.0 is due
    // at 12.5. Zero seconds still suspends until a Tick takes the wait up.
    w.due = Now(kind) + seconds;
    _waits.push_back(std::move(w));
}

void Scheduler::WaitNextFrame(std::coroutine_handle<> h) {
    Wait w{Wait::Kind::Frame, _currentRoot, h};
    // Tick needs a greater frame count: a wait made in frame 10 is left alone by another Tick in
    // frame 10 and resumes in frame 11.
    w.frame = _time.frameCount;
    _waits.push_back(std::move(w));
}

void Scheduler::WaitUntil(std::coroutine_handle<> h, std::function<bool()> predicate) {
    Wait w{Wait::Kind::Until, _currentRoot, h};
    w.predicate = std::move(predicate);
    _waits.push_back(std::move(w));
}

Scheduler::ResumeToken Scheduler::Suspend(std::coroutine_handle<> h) {
    return {_currentRoot, h};
}

// Does not resume at once; the wait is queued for ResumePosted or Tick, so the caller is not
// re-entered by the waiting coroutine.
void Scheduler::Post(ResumeToken token) {
    if (!FindRoot(token.root)) return;
    _waits.push_back(Wait{Wait::Kind::Posted, token.root, token.handle});
}

size_t Scheduler::ResumePosted() {
    // A few rounds: a resumed flow may complete what another one waits for. Anything posted after the
    // last round waits for the next call or the next Tick.
    constexpr int kRounds = 16;
    size_t resumed = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<Wait> due, rest;
        for (auto& w : _waits)
            (w.kind == Wait::Kind::Posted ? due : rest).push_back(std::move(w));
        // The other waits are put back before anything is resumed, so that new waits and posts
        // join the live list. If A is resumed and posts B, B is taken up in the next round.
        _waits.swap(rest);
        if (due.empty()) break;
        for (auto& w : due)
            Resume(w.root, w.handle);
        resumed += due.size();
    }
    return resumed;
}

void Scheduler::Tick() {
    // Waits registered while resuming are taken from the next tick on.
    std::vector<Wait> due;
    std::vector<Wait> pending;
    // Emptying the list first keeps waits added by resumed code apart from those being sorted.
    pending.swap(_waits);
    for (auto& w : pending) {
        bool ready = false;
        switch (w.kind) {
            case Wait::Kind::Scaled:
                ready = _time.time >= w.due;
                break;
            case Wait::Kind::Real:
                ready = _time.unscaledTime >= w.due;
                break;
            case Wait::Kind::Frame:
                ready = _time.frameCount > w.frame;
                break;
            case Wait::Kind::Until:
                ready = false;
                break;
            case Wait::Kind::Posted:
                ready = true;
                break;
        }
        if (w.kind == Wait::Kind::Until) {
            // The question is not asked for an owner that is gone (it may reach into it); the wait is
            // taken up instead, so that Resume drops its root.
            Root* r = FindRoot(w.root);
            ready = !r || OwnerGone(*r) || w.predicate();
        }
        (ready ? due : _waits).push_back(std::move(w));
    }
    // One resumed coroutine may stop the root of a later entry here; Resume then finds no root and
    // skips it.
    for (auto& w : due)
        Resume(w.root, w.handle);

    // Serials are collected rather than iterators, because callbacks may add timers and move the
    // vector's contents. A timer added by a callback is not in this list, so it waits for a later
    // Tick.
    std::vector<uint64_t> dueTimers;
    for (auto& t : _timers)
        if (!t.cancelled && Now(t.kind) >= t.due) dueTimers.push_back(t.serial);
    for (uint64_t serial : dueTimers) {
        auto it = std::find_if(_timers.begin(), _timers.end(), [&](auto& t) { return t.serial == serial; });
        if (it == _timers.end() || it->cancelled) continue;
        if (it->ownerPtr) {
            auto h = it->owner.lock();
            if (!h || !h->target) {
                it->cancelled = true;
                continue;
            }
        }
        // The callback runs from a copy, as adding a timer inside it could relocate the stored
        // one.
        std::function<void()> fn = it->fn;
        if (it->interval < 0) {
            it->cancelled = true;
        } else {
            // A repeating timer fires at most once per frame and keeps its phase.
            it->due = it->interval > 0 ? it->due + it->interval : Now(it->kind);
        }
        fn();
    }
    std::erase_if(_timers, [](const Timer& t) { return t.cancelled; });
}

void Scheduler::AddTimer(const Object* owner, std::string name, double delay, double interval, TimeKind kind,
                         std::function<void()> fn) {
    Timer t;
    if (owner) t.owner = owner->Handle();
    // The raw pointer serves only for comparison and as a sign that an owner was given; whether it
    // still lives is asked of the weak handle.
    t.ownerPtr = owner;
    t.name = std::move(name);
    // A negative delay counts as zero. An existing timer of the same name is not replaced: both
    // fire, and CancelTimer cancels both.
    t.due = Now(kind) + std::max(0.0, delay);
    t.interval = interval;
    t.kind = kind;
    t.fn = std::move(fn);
    t.serial = ++_timerSerial;
    _timers.push_back(std::move(t));
}

bool Scheduler::HasTimer(const Object* owner, std::string_view name) const {
    return std::any_of(_timers.begin(), _timers.end(),
                       [&](auto& t) { return !t.cancelled && t.ownerPtr == owner && t.name == name; });
}

// Cancelling only sets a flag, so a callback may cancel timers, its own included, while Tick works
// through them; Tick erases them at its end.
void Scheduler::CancelTimer(const Object* owner, std::string_view name) {
    for (auto& t : _timers)
        if (t.ownerPtr == owner && t.name == name) t.cancelled = true;
}

// A null owner matches the timers that were added without one.
void Scheduler::CancelTimers(const Object* owner) {
    for (auto& t : _timers)
        if (t.ownerPtr == owner) t.cancelled = true;
}

}  // namespace platform
