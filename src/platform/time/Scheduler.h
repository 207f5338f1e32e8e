#pragma once
// Runs the frame loop's coroutines and named timers. Coroutines are roots (a component's timed sequence or
// a spawned flow) that may await nested tasks; a wait registers the innermost suspended frame under its
// root, so stopping a root also drops its pending waits. Owners are held weakly: a root or timer whose
// owner is gone is dropped silently.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Object.h"
#include "platform/time/Task.h"
#include "platform/time/Time.h"

namespace platform {

enum class TimeKind { Scaled, Real };

class Scheduler {
  public:
    using RootId = uint64_t;

    explicit Scheduler(TimeState& time) : _time(time) {}
    ~Scheduler();

    // The frame time this scheduler runs on.
    TimeState& time() { return _time; }

    // Starts `task` now (up to its first wait). With an owner, the root ends when the owner is stopped.
    RootId Start(Task<void> task, const Object* owner, std::string label);
    void Stop(RootId id);
    void StopOwner(const Object* owner);
    bool IsRunning(RootId id) const;
    size_t RunningCount() const { return _roots.size(); }

    // Resumes every wait that is due, then fires every timer that is due.
    void Tick();
    // Resumes only the coroutines whose outside completions have come (Post), and those that they post in
    // turn, without waiting for the next Tick: how finished work is handed on between frames. Time and
    // frame waits and timers are left to Tick. Returns how many were resumed.
    size_t ResumePosted();

    // Named timers. interval < 0 means one-shot.
    void AddTimer(const Object* owner, std::string name, double delay, double interval, TimeKind kind,
                  std::function<void()> fn);
    bool HasTimer(const Object* owner, std::string_view name) const;
    void CancelTimer(const Object* owner, std::string_view name);
    void CancelTimers(const Object* owner);

    // Used by awaitables while a root runs.
    void WaitFor(std::coroutine_handle<> h, double seconds, TimeKind kind);
    void WaitNextFrame(std::coroutine_handle<> h);
    void WaitUntil(std::coroutine_handle<> h, std::function<bool()> predicate);
    // Hands out a token for resuming `h` later from an outside completion (still on the main thread).
    struct ResumeToken {
        RootId root = 0;
        std::coroutine_handle<> handle;
    };
    ResumeToken Suspend(std::coroutine_handle<> h);
    void Post(ResumeToken token);

    static Scheduler& Current();
    static Scheduler* CurrentOrNull();
    static void SetCurrent(Scheduler* s);

  private:
    struct Root {
        RootId id;
        Task<void> task;
        std::weak_ptr<ObjectHandle> owner;
        bool hasOwner;
        std::string label;
        bool running = false;
        bool stopRequested = false;
    };
    struct Wait {
        enum class Kind { Scaled, Real, Frame, Until, Posted };
        Wait(Kind k, RootId r, std::coroutine_handle<> h) : kind(k), root(r), handle(h) {}
        Kind kind;
        RootId root;
        std::coroutine_handle<> handle;
        double due = 0;
        uint64_t frame = 0;
        std::function<bool()> predicate;
    };
    struct Timer {
        std::weak_ptr<ObjectHandle> owner;
        const Object* ownerPtr;
        std::string name;
        double due;
        double interval;
        TimeKind kind;
        std::function<void()> fn;
        uint64_t serial;
        bool cancelled = false;
    };

    Root* FindRoot(RootId id);
    const Root* FindRoot(RootId id) const;
    void Resume(RootId id, std::coroutine_handle<> h);
    void FinishIfDone(RootId id);
    void EraseRoot(RootId id);
    bool OwnerGone(const Root& r) const;
    double Now(TimeKind kind) const;
    RootId CurrentRootOrZero() const { return _currentRoot; }

    TimeState& _time;
    std::vector<std::unique_ptr<Root>> _roots;
    std::vector<Wait> _waits;
    std::vector<Timer> _timers;
    RootId _currentRoot = 0;
    uint64_t _timerSerial = 0;
};

// Awaitables of timed sequences.
struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        Scheduler::Current().WaitFor(h, seconds, TimeKind::Scaled);
    }
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        Scheduler::Current().WaitFor(h, seconds, TimeKind::Real);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().WaitNextFrame(h); }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(std::coroutine_handle<> h) const { Scheduler::Current().WaitUntil(h, predicate); }
    void await_resume() const noexcept {}
};

}  // namespace platform
