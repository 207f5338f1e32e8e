/*
 * Holds two lists, the pulled lines and those of them that pass the filter and the search. Pull
 * extends both from the last sequence number taken, a new filter or search rebuilds the second
 * from the first, and Window picks the rows to draw, counted back from its end.
 */
#include "platform/diagnostics/LogView.h"

#include <algorithm>

namespace platform {
namespace {

std::string FoldAscii(std::string s) {
    // Bytes outside A to Z stay unchanged, so other UTF-8 text is matched byte for byte.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool LogView::Pull() {
    if (_paused) return false;
    std::vector<LogEntry> fresh = Log::Since(_pulled);
    if (fresh.empty()) return false;
    _pulled = fresh.back().seq;
    // Counted to hold a scrolled view still: 100 matches with _back 10 end the window at 90, and
    // five new ones make 105 and 15, again 90.
    int matched = 0;
    for (LogEntry& e : fresh) {
        if (Passes(e)) {
            _matching.push_back(e);
            ++matched;
        }
        _lines.push_back(std::move(e));
    }
    if (_lines.size() > Log::kRingSize)
        _lines.erase(_lines.begin(), _lines.end() - static_cast<std::ptrdiff_t>(Log::kRingSize));
    if (_matching.size() > Log::kRingSize)
        _matching.erase(_matching.begin(), _matching.end() - static_cast<std::ptrdiff_t>(Log::kRingSize));
    // Scrolled back, the window stays on the lines it shows.
    if (_back > 0) _back = std::min(_back + matched, std::max(0, static_cast<int>(_matching.size()) - 1));
    return true;
}

void LogView::SetFilter(LogFilter filter) {
    if (filter == _filter) return;
    _filter = filter;
    Refilter();
}

void LogView::SetSearch(std::string text) {
    if (text == _search) return;
    _search = std::move(text);
    _searchFolded = FoldAscii(_search);
    Refilter();
}

void LogView::SetPaused(bool paused) {
    _paused = paused;
}

void LogView::Clear() {
    // Skips lines not yet pulled as well, such as those written during a pause: with _pulled 40
    // and LastSeq 55, the next Pull asks for lines above 55.
    _pulled = std::max(_pulled, Log::LastSeq());
    _lines.clear();
    _matching.clear();
    _back = 0;
}

bool LogView::Passes(const LogEntry& e) const {
    switch (_filter) {
        case LogFilter::All:
            break;
        case LogFilter::WarningsAndErrors:
            if (e.level == LogLevel::Info) return false;
            break;
        case LogFilter::Errors:
            if (e.level != LogLevel::Error) return false;
            break;
    }
    return _searchFolded.empty() || FoldAscii(e.text).find(_searchFolded) != std::string::npos;
}

void LogView::Refilter() {
    _matching.clear();
    for (const LogEntry& e : _lines)
        if (Passes(e)) _matching.push_back(e);
    _back = 0;
}

void LogView::ScrollBy(int lines) {
    // One less than the size, so at least one line stays in the window.
    int most = std::max(0, static_cast<int>(_matching.size()) - 1);
    _back = std::clamp(_back + lines, 0, most);
}

std::vector<const LogEntry*> LogView::Window(std::size_t rows) const {
    std::vector<const LogEntry*> out;
    // Both subtractions are capped because unsigned values would wrap: 50 matches, _back 10 and 60
    // rows give end 40 and begin 0. The returned pointers lead into _matching and hold only until
    // it changes.
    std::size_t end = _matching.size() - std::min(_matching.size(), static_cast<std::size_t>(_back));
    std::size_t begin = end - std::min(end, rows);
    for (std::size_t i = begin; i < end; ++i)
        out.push_back(&_matching[i]);
    return out;
}

char LogView::LevelLetter(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return 'I';
        case LogLevel::Warning:
            return 'W';
        case LogLevel::Error:
            return 'E';
    }
    return 'I';
}

std::string LogView::Format(const LogEntry& e) {
    return e.time + " " + LevelLetter(e.level) + " " + e.text;
}

}  // namespace platform
