#pragma once
// Steps the frame loop by hand, with the fixed frame time of tests, until a condition holds: for work that
// finishes on another thread (a loopback server, a back end's worker). The bound is real time, not a
// count of frames, so a slow or loaded machine gets as long as a fast one; it only keeps a broken build
// from hanging the run, and no test relies on reaching it.
#include <chrono>
#include <thread>

namespace test {

constexpr float kFrameSeconds = 1.0f / 60;
constexpr std::chrono::seconds kStepLimit{30};

// Calls `step` until `done()` holds or `limit` of real time has passed; whether `done()` held. Between
// steps it sleeps a millisecond, so the threads it waits for get the processor.
template <class Step, class Done>
bool RepeatUntil(Step&& step, Done&& done, std::chrono::steady_clock::duration limit = kStepLimit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Steps `loop` (a Runtime) one frame of 1/60 s at a time until `done()` holds (see RepeatUntil).
template <class Loop, class Done>
bool StepUntil(Loop& loop, Done&& done, std::chrono::steady_clock::duration limit = kStepLimit) {
    return RepeatUntil([&] { loop.Step(kFrameSeconds); }, done, limit);
}

}  // namespace test
