#pragma once
// Process-wide log: information, warning and error lines, one line per event, to stderr, to a size-capped
// file in the data folder, to a short in-memory backlog that the automation driver reads, and to a ring of
// the newest lines that the diagnostics console shows. Any thread may write; each line gets the next
// number, so readers see the lines in the order they were written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

// A line of the console's ring.
struct LogEntry {
    uint64_t seq = 0;  // 1 for the first line of the process, then one more per line
    std::string time;  // "hh:mm:ss.mmm", UTC like the log file
    LogLevel level = LogLevel::Info;
    std::string text;
};

class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Opens (appending) the log file. When it passes maxBytes it is moved to "<file>.1" (replacing the
    // older one) and a new file is started, so at most about twice maxBytes is ever kept.
    static void OpenFile(const std::filesystem::path& file, std::size_t maxBytes = 1 << 20);
    static void CloseFile();
    static void SetStderr(bool on);

    // Lines written since the last call (at most the newest 10000 are kept).
    static std::vector<LogLine> TakeRecent();

    static constexpr std::size_t kRingSize = 2000;
    // The ring's lines numbered above `afterSeq`, oldest first (at most the newest kRingSize).
    static std::vector<LogEntry> Since(uint64_t afterSeq);
    // The number of the newest line written, 0 before the first.
    static uint64_t LastSeq();

    static const char* LevelName(LogLevel level);
};

}  // namespace platform
