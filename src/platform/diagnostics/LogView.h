#pragma once
// What the diagnostics console shows of the log: the lines of the log's ring, filtered by level and by a
// search text, frozen while paused, forgotten up to a point by "clear", and a window of them scrolled back
// from the newest. Pure state: the console component pulls the log into it and draws its window.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Log.h"

namespace platform {

enum class LogFilter { All, WarningsAndErrors, Errors };

class LogView {
  public:
    // Takes the lines written since the last pull (none while paused). True when the view changed.
    bool Pull();

    void SetFilter(LogFilter filter);
    LogFilter filter() const { return _filter; }
    // Case-insensitive for ASCII letters; empty shows every line the filter lets through.
    void SetSearch(std::string text);
    const std::string& search() const { return _search; }
    // While paused the view keeps what it shows; the log goes on and is caught up on resume (as far as
    // the ring still holds it).
    void SetPaused(bool paused);
    bool paused() const { return _paused; }
    // Forgets every line written so far.
    void Clear();

    // The lines that pass the filter and the search, oldest first.
    const std::vector<LogEntry>& Matching() const { return _matching; }

    // Scrolling, in lines back from the newest. At 0 the view follows new lines; scrolled back, it stays on
    // the lines it shows while new ones arrive.
    void ScrollBy(int lines);  // > 0 back towards older lines
    void ScrollToEnd() { _back = 0; }
    int scrolledBack() const { return _back; }
    bool following() const { return _back == 0; }
    // Up to `rows` matching lines ending `scrolledBack` lines before the newest, oldest first.
    std::vector<const LogEntry*> Window(std::size_t rows) const;

    // One line as the console and the clipboard show it: "hh:mm:ss.mmm W text".
    static std::string Format(const LogEntry& entry);
    static char LevelLetter(LogLevel level);

  private:
    bool Passes(const LogEntry& entry) const;
    void Refilter();

    std::vector<LogEntry> _lines;  // the ring's lines since the last clear, as far as pulled
    std::vector<LogEntry> _matching;
    uint64_t _pulled = 0;
    LogFilter _filter = LogFilter::All;
    std::string _search, _searchFolded;
    bool _paused = false;
    int _back = 0;
};

}  // namespace platform
