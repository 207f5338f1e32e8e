/*
 * Sends each log line to stderr, to an optional size-limited file, and to two lists in memory. All
 * of it lives in one LogState behind one mutex, which every public function that touches the state
 * takes. Write numbers each entry, and a reader can pass the last number it saw to Since to get
 * only newer ones. TakeRecent instead empties its own list and leaves the numbered ring alone.
 */
#include "platform/base/Log.h"

#include "platform/io/Files.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    bool toStderr = true;
    std::filesystem::path file;
    std::ofstream out;
    std::size_t size = 0;
    std::size_t maxBytes = 1 << 20;
    std::deque<LogLine> recent;
    std::deque<LogEntry> ring;
    uint64_t seq = 0;
};

// Built on first use, so logging also works from the constructors of other static objects.
LogState& State() {
    static LogState state;
    return state;
}

// UTC in a fixed layout; Write cuts the time of day out by position, so a change of format must be
// matched there.
std::string Timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[80];
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// One event is one line: embedded line breaks are written as the two characters "\n".
std::string OneLine(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            s += "\\n";
        } else if (c == '\r') {
            s += "\\r";
        } else {
            s += c;
        }
    }
    return s;
}

// The caller must hold the mutex. The present file becomes "<name>.1", replacing an earlier one,
// so at most one old file is kept.
void Rotate(LogState& st) {
    st.out.close();
    std::error_code ec;
    std::filesystem::rename(st.file, st.file.string() + ".1", ec);
    Files::MakePrivateFile(st.file);
    st.out.open(st.file, std::ios::app | std::ios::binary);
    st.size = 0;
}

}  // namespace

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    auto& st = State();
    std::string stamp = Timestamp();
    std::string line = stamp + " [" + LevelName(level) + "] " + OneLine(text) + "\n";
    std::lock_guard lock(st.mutex);
    if (st.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
    if (st.out.is_open()) {
        // Checked before writing, so a line that would cross the limit starts the new file. With a
        // limit of 1000 bytes and 950 written, an 80 byte line rotates first.
        if (st.size + line.size() > st.maxBytes) Rotate(st);
        st.out.write(line.data(), static_cast<std::streamsize>(line.size()));
        st.out.flush();
        st.size += line.size();
    }
    // The memory lists keep the text as given, line breaks included; only stderr and the file get
    // the one-line form.
    st.recent.push_back({level, std::string(text)});
    if (st.recent.size() > 10000) st.recent.pop_front();
    // "2026-12-24T10:11:29.662Z" -> "10:11:29.662"
    st.ring.push_back({++st.seq, stamp.substr(11, 12), level, std::string(text)});
    if (st.ring.size() > kRingSize) st.ring.pop_front();
}

std::vector<LogEntry> Log::Since(uint64_t afterSeq) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    std::vector<LogEntry> out;
    if (st.ring.empty() || st.ring.back().seq <= afterSeq) return out;
    // The ring's numbers are consecutive, so the first line wanted is found by subtraction.
    uint64_t first = st.ring.front().seq;
    // With entries 5 to 9 in the ring, afterSeq 6 gives index 6 - 5 + 1 = 2, which is entry 7. An
    // afterSeq of 3 returns the whole ring, since entry 4 has already been dropped.
    std::size_t from = afterSeq < first ? 0 : static_cast<std::size_t>(afterSeq - first + 1);
    out.assign(st.ring.begin() + static_cast<std::ptrdiff_t>(from), st.ring.end());
    return out;
}

uint64_t Log::LastSeq() {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    return st.seq;
}

void Log::OpenFile(const std::filesystem::path& file, std::size_t maxBytes) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.out.close();
    st.file = file;
    st.maxBytes = maxBytes;
    std::error_code ec;
    // Log lines name hosts and the user's actions: this user's eyes only.
    Files::CreatePrivateFolders(file.parent_path());
    Files::MakePrivateFile(file);
    // Appending to an existing file counts its old bytes towards the limit.
    st.size = std::filesystem::exists(file, ec) ? std::filesystem::file_size(file, ec) : 0;
    st.out.open(file, std::ios::app | std::ios::binary);
    if (st.out.is_open() && st.size > maxBytes) Rotate(st);
}

void Log::CloseFile() {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.out.close();
}

void Log::SetStderr(bool on) {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    st.toStderr = on;
}

std::vector<LogLine> Log::TakeRecent() {
    auto& st = State();
    std::lock_guard lock(st.mutex);
    std::vector<LogLine> lines(st.recent.begin(), st.recent.end());
    st.recent.clear();
    return lines;
}

}  // namespace platform
