#pragma once
// How the platform's worker threads (the network threads, the package writer's lanes) tell the frame loop
// that finished work waits for the main thread. A real-time loop waits for its next frame in WaitUntil and,
// woken, hands that work on at once (Runtime::PollBetweenFrames) instead of a frame later; a loop that
// steps frames back to back (tests, the automation driver) never waits and ignores it.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

class FrameWake {
  public:
    using Clock = std::chrono::steady_clock;

    // Any thread: wakes the loop's current or next wait. Wakes that come before the loop waits again add
    // up to one.
    static void Notify();
    // Main thread: waits until `deadline` or a Notify since the last wait ended; true when woken.
    static bool WaitUntil(Clock::time_point deadline);
    // Main thread: forgets a Notify not yet waited for (a test's fresh start).
    static void Reset();

  private:
    static FrameWake& Instance();

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _pending = false;
};

}  // namespace platform
