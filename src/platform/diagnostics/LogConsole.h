#pragma once
// The diagnostics console: an overlay of its own canvas, above every scene and kept across scene changes,
// that shows the log as it is written (time, level in its colour, text), filtered by level and a search
// text, scrolled by drag and wheel, following new lines unless scrolled back. It can pause, clear, copy
// what it shows to the clipboard, and export a support archive.
//
// Closed, it costs nothing: it is built at its first opening, and while closed its object is inactive (no
// update, no layout, no drawing); only the log's own ring keeps the lines.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/diagnostics/LogView.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/PointerHandlers.h"

namespace platform {

class Button;
class InputField;
class Runtime;
class Text;

// One file of the support archive.
struct ExportFile {
    std::string name;  // path inside the archive
    std::string bytes;
};

class LogConsole : public Component {
  public:
    static constexpr int kSortingOrder = 1500;
    static constexpr int kFontSize = 22;
    static constexpr float kLineHeight = 30;

    // The console of the current runtime, built on first use.
    static LogConsole& Get();
    // The console if it has been built, else null.
    static LogConsole* Find();
    static bool IsOpen();
    static void Open();
    static void Close();
    static void Toggle();

    // What the support archive holds; set by the app at start-up. Without one the archive has the log only.
    static void SetExportSource(std::function<std::vector<ExportFile>()> source);
    // Writes the support archive to `file`; empty on success, else what went wrong.
    static std::string Export(const std::filesystem::path& file);
    // The archive's default place: "<data folder>/diagnostics-<date>-<time>.zip".
    static std::filesystem::path DefaultExportPath();
    // The archive as bytes (for an attachment); empty when it could not be made. With a limit, the archive
    // leaves out the log files and keeps as many of the newest console lines as fit.
    static std::string ExportBytes(std::size_t maxBytes = 0);
    // Shows the folder of an exported file in the file manager (desktop) after the export button.
    static inline bool revealExports = true;

    // F12 on the desktop toggles the console, from every scene.
    static void InstallShortcut(Runtime& runtime);
    // Called when the console closes, so that the app's back-key stack can drop it.
    static void SetOnClosed(std::function<void()> onClosed);
    static void SetOnOpened(std::function<void()> onOpened);

    LogView& view() { return _view; }
    // The text the lines label shows (rich text, one line per entry).
    const std::string& shownText() const;
    const std::string& status() const { return _status; }

    // The controls, as the buttons call them.
    void ShowFilter(LogFilter filter);
    void TogglePause();
    void ClearLines();
    void CopyLines();
    void ExportFromButton();
    void ScrollLines(int lines);

    // A label's rich text for one entry: the time in grey, then the level letter and the text in the
    // level's colour. Colour tags inside the text are defused so the text shows as written.
    static std::string RichLine(const LogEntry& entry);

  protected:
    void Update() override;
    void OnDestroy() override;

  private:
    void Build();
    void Refresh();
    void SetStatus(std::string status);

    LogView _view;
    Ref<Text> _lines;
    Ref<Text> _statusLabel;
    Ref<Text> _pauseLabel;
    Ref<InputField> _search;
    std::vector<Ref<Button>> _filterButtons;
    std::string _status;
    uint64_t _shownSeq = 0;
    bool _dirty = true;
};

// The drag and wheel area of the console's lines.
class LogConsoleScroll : public Component,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IScrollHandler {
  public:
    static constexpr int kLinesPerWheelStep = 3;

    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

  private:
    float _carry = 0;
};

}  // namespace platform

namespace platform {

// Opens the console after five taps within two seconds on its object (the user page's version label): a
// gesture nobody makes by accident.
class ConsoleTapGesture : public Component, public IPointerClickHandler {
  public:
    static constexpr int kTaps = 5;
    static constexpr double kWithinSeconds = 2.0;

    void OnPointerClick(PointerEventData& eventData) override;
    // A tap at `time` (seconds of unscaled time); true when it completes the gesture.
    bool Tap(double time);

  private:
    std::vector<double> _taps;
};

}  // namespace platform

namespace platform {

// A settings row's way in: its button's click opens the console.
class LogConsoleOpener : public Component {
  public:
    void Open() { LogConsole::Open(); }

    template <class V>
    void Reflect(V&) {}
    static void Handlers(HandlerTable<LogConsoleOpener>& h) { h.Add("Open", &LogConsoleOpener::Open); }
};

}  // namespace platform
