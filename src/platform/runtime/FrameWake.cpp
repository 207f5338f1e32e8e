/*
 * Keeps one process-wide flag under a mutex, with a condition variable to wake the waiter; the
 * flag remembers a wake that comes while nobody waits.
 */
#include "platform/runtime/FrameWake.h"

namespace platform {

FrameWake& FrameWake::Instance() {
    // Never destroyed: worker threads may still notify while the process ends.
    static FrameWake* wake = new FrameWake;
    return *wake;
}

void FrameWake::Notify() {
    FrameWake& w = Instance();
    {
        std::lock_guard lock(w._mutex);
        // The notify that set the flag serves this one too, as one wait consumes both.
        if (w._pending) return;
        w._pending = true;
    }
    w._changed.notify_one();
}

bool FrameWake::WaitUntil(Clock::time_point deadline) {
    FrameWake& w = Instance();
    std::unique_lock lock(w._mutex);
    const bool woken = w._changed.wait_until(lock, deadline, [&w] { return w._pending; });
    w._pending = false;
    return woken;
}

void FrameWake::Reset() {
    FrameWake& w = Instance();
    std::lock_guard lock(w._mutex);
    w._pending = false;
}

}  // namespace platform
