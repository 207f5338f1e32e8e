#pragma once
// A value that arrives later (a download, a web answer) and can be awaited by a coroutine. Completing it
// resumes the waiting coroutine on the next tick of the scheduler, on the main thread; a waiter whose
// coroutine was stopped meanwhile is dropped.
#include <memory>
#include <optional>
#include <utility>

#include "platform/time/Scheduler.h"

namespace platform {

template <class T>
class Completion {
    struct State {
        std::optional<T> value;
        std::optional<Scheduler::ResumeToken> waiter;
    };

  public:
    Completion() : _state(std::make_shared<State>()) {}

    void Complete(T value) {
        if (_state->value) return;
        _state->value.emplace(std::move(value));
        if (_state->waiter) {
            auto token = *_state->waiter;
            _state->waiter.reset();
            if (auto* s = Scheduler::CurrentOrNull()) s->Post(token);
        }
    }
    bool IsDone() const { return _state->value.has_value(); }
    const std::optional<T>& Value() const { return _state->value; }

    bool await_ready() const noexcept { return _state->value.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { _state->waiter = Scheduler::Current().Suspend(h); }
    T await_resume() { return *_state->value; }

  private:
    std::shared_ptr<State> _state;
};

}  // namespace platform
