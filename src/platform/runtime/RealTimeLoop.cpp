/*
 * Paces the runtime: each pass steps one frame, then spends the rest of its 16.667 ms waiting,
 * polling whenever a worker wakes it. Steady time drives the pacing and the measured durations,
 * wall time only the log's start stamps.
 */
#include "platform/runtime/RealTimeLoop.h"

#include <algorithm>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/runtime/FrameWake.h"

namespace platform {

RealTimeLoop::RealTimeLoop(Runtime& runtime, bool keepLog) : _runtime(runtime), _keepLog(keepLog) {
    if (_keepLog) _records.reserve(1 << 16);
}

void RealTimeLoop::Keep(std::chrono::system_clock::time_point wall,
                        std::chrono::steady_clock::time_point began, const Runtime::PhaseTimes* phases) {
    if (!_keepLog) return;
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    // Measured before the record is stored, so the log's own growth is not counted as work.
    const int64_t work = duration_cast<microseconds>(std::chrono::steady_clock::now() - began).count();
    Runtime::PhaseTimes between;
    between.poll = work;
    _records.push_back({duration_cast<microseconds>(wall.time_since_epoch()).count(), work,
                        phases ? *phases : between, phases == nullptr});
}

int64_t RealTimeLoop::Run(const std::function<bool(int64_t frames)>& stop) {
    using clock = std::chrono::steady_clock;
    int64_t frames = 0;
    // A loop run again later (the automation driver's paced ticks) does not count the pause as a frame.
    _last = clock::now() - kFrame;
    // Once the inner loop ends on a true stop, this asks again with the same count, so stop must
    // keep answering true or another frame runs.
    while (!stop(frames)) {
        const auto now = clock::now();
        // After a stall of 5 s the game advances by 1 s only.
        const float dt = std::min(std::chrono::duration<float>(now - _last).count(), 1.0f);
        _last = now;
        const auto wall = std::chrono::system_clock::now();
        _runtime.Step(dt);
        ++frames;
        Keep(wall, now, &_runtime.lastPhases());
        // The deadline counts from the frame's start: a step of 10 ms leaves about 6.7 ms to wait.
        // After an overlong step the wait ends at once, yet a pending wake still gets its poll.
        while (!stop(frames) && FrameWake::WaitUntil(now + kFrame)) {
            const auto pollWall = std::chrono::system_clock::now();
            const auto began = clock::now();
            _runtime.PollBetweenFrames();
            Keep(pollWall, began, nullptr);
        }
    }
    return frames;
}

// Replaces the file with all records kept so far, which stay in memory.
bool RealTimeLoop::WriteLog(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::trunc);
    for (const Record& r : _records)
        out << r.start << ' ' << r.work << ' ' << r.phases.poll << ' ' << r.phases.updates << ' '
            << r.phases.coroutines << ' ' << r.phases.loads << ' ' << r.phases.render << ' '
            << (r.betweenFrames ? 1 : 0) << '\n';
    if (out) return true;
    Log::Error("cannot write the frame log " + file.string());
    return false;
}

}  // namespace platform
