#pragma once
// The frame loop in real time: at most 60 frames a second. With vsync the window's present already waits
// for the display, and the wait here only tops up on faster displays, or without vsync. While it waits, a
// worker's finished work (FrameWake: an ended transfer, a written file) is handed on at once
// (Runtime::PollBetweenFrames), so a flow of several steps is not held to one step a frame.
//
// It can keep a log of the main thread's work (for the benchmarks), a record for each frame and each poll
// between frames; WriteLog writes a line for each: its start in microseconds since the epoch (the log's
// clock), its work in microseconds (the wait left out), the work of a frame's phases (Runtime::PhaseTimes,
// in that order; a poll between frames counts as its poll step), and 0 for a frame or 1 for a poll.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/runtime/Runtime.h"

namespace platform {

class RealTimeLoop {
  public:
    static constexpr std::chrono::microseconds kFrame{16667};

    explicit RealTimeLoop(Runtime& runtime, bool keepLog = false);

    // Runs frames until `stop`, given the frames run so far, says so (asked before each frame and after
    // each poll between frames). Returns the frames it ran.
    int64_t Run(const std::function<bool(int64_t frames)>& stop);
    // False (logged) when the file cannot be written.
    bool WriteLog(const std::filesystem::path& file) const;

  private:
    struct Record {
        int64_t start, work;
        Runtime::PhaseTimes phases;
        bool betweenFrames;
    };
    void Keep(std::chrono::system_clock::time_point wall, std::chrono::steady_clock::time_point began,
              const Runtime::PhaseTimes* phases);

    Runtime& _runtime;
    bool _keepLog;
    std::vector<Record> _records;
    std::chrono::steady_clock::time_point _last{};
};

}  // namespace platform
