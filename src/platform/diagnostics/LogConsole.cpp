/*
 * Builds and drives the log overlay, and gathers the log and the app's files into a support
 * archive. One console sits behind g_console: Get builds it inactive, Open and Close switch its
 * object, and OnDestroy clears the pointer. Controls and drags change the LogView and set _dirty;
 * Update then pulls new lines and calls Refresh, which rewrites the labels from the view. Exports
 * read the log's ring directly, so the view's filter, pause and clear don't affect them.
 */
#include "platform/diagnostics/LogConsole.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/app/Application.h"
#include "platform/diagnostics/SupportArchive.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/object/ObjectWorld.h"
#include "platform/object/Objects.h"
#include "platform/render/RichText.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {

LogConsole* g_console = nullptr;
// These hooks belong to the process rather than to the console, so they can be set before it is
// built and stay set after it is destroyed.
std::function<std::vector<ExportFile>()> g_exportSource;
std::function<void()> g_onClosed, g_onOpened;

constexpr const char* kPanelColour = "#0d1117";
constexpr const char* kBarColour = "#161b22";
constexpr const char* kButtonColour = "#30363d";
constexpr const char* kActiveColour = "#1f6feb";
constexpr const char* kTextColour = "#e6edf3";
constexpr const char* kTimeColour = "#8b949e";

Color Hex(const char* hex) {
    // Text that doesn't parse as a colour gives opaque white.
    return RichText::ParseColor(hex).value_or(Color{1, 1, 1, 1});
}

const char* LevelColour(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "#c9d1d9";
        case LogLevel::Warning:
            return "#e3b341";
        case LogLevel::Error:
            return "#ff7b72";
    }
    return "#c9d1d9";
}

Text* AddLabel(GameObject* o, const std::string& text, int size, const char* colour, TextAnchor alignment) {
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = Hex(colour);
    t->alignment = alignment;
    // Plain text by default, so markup in a label shows as typed; Build turns rich text on for the
    // lines label alone.
    t->richText = false;
    return t;
}

// A button of the top bar: `x` from the bar's left edge, on row 0 or 1.
Button* AddButton(GameObject* bar, const std::string& name, const std::string& label, float x, int row,
                  float width, std::function<void()> onClick) {
    GameObject* o = GameObject::Create(name, bar);
    // Rows are 64 high with 12 between them: row 0 starts 12 below the bar's top and row 1 starts
    // 88 below, ending at 152 of the bar's 176.
    RectTransform::Place(o, {0, 1}, {0, 1}, {0, 1}, {x, -12 - row * 76.0f}, {width, 64});
    auto* image = o->AddComponent<Image>();
    image->color = Hex(kButtonColour);
    image->cornerRadius = 12;
    auto* button = o->AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    GameObject* text = GameObject::Create("Label", o);
    RectTransform::Place(text, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-8, 0});
    AddLabel(text, label, 24, kTextColour, TextAnchor::MiddleCenter);
    return button;
}

// Colour tags inside a log line would colour or cut the console's own markup; a full-width "<" keeps the
// text readable and inert.
std::string Defuse(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Going byte by byte can't split a character, because the byte for "<" never occurs inside a
    // multi-byte UTF-8 sequence.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            out += "\xEF\xBC\x9C";  // U+FF1C
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string StampForFile() {
    // Local time to the second, unlike the UTC times of the log lines; two exports within the same
    // second get the same name.
    auto now = std::chrono::system_clock::to_time_t(Application::Now());
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

}  // namespace

LogConsole& LogConsole::Get() {
    if (g_console) return *g_console;
    GameObject* root = GameObject::Create("LogConsole");
    RectTransform::Place(root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {0, 0});
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    auto* backdrop = root->AddComponent<Image>();
    backdrop->color = Hex(kPanelColour);  // also keeps taps from the scene below
    // Set before Build and before the object goes inactive, so Find already returns the console
    // while its controls are being made.
    g_console = root->AddComponent<LogConsole>();
    g_console->Build();
    DontDestroyOnLoad(root);
    root->SetActive(false);
    return *g_console;
}

LogConsole* LogConsole::Find() {
    return g_console;
}

bool LogConsole::IsOpen() {
    return g_console && g_console->gameObject()->activeSelf();
}

void LogConsole::Open() {
    if (IsOpen()) return;
    LogConsole& console = Get();
    console._dirty = true;
    console.gameObject()->SetActive(true);
    // Draws at once with what the view already holds; lines written while the console was closed
    // come in with the next Update's Pull.
    console.Refresh();
    if (g_onOpened) g_onOpened();
}

void LogConsole::Close() {
    if (!IsOpen()) return;
    // The field gives up its input before its object goes inactive, so that it isn't left editing
    // in a hidden console.
    g_console->_search->DeactivateInputField();
    g_console->gameObject()->SetActive(false);
    // Runs after the object is inactive: IsOpen is already false for the callback, and a Close
    // from inside it returns at once.
    if (g_onClosed) g_onClosed();
}

void LogConsole::Toggle() {
    IsOpen() ? Close() : Open();
}

void LogConsole::SetOnClosed(std::function<void()> onClosed) {
    g_onClosed = std::move(onClosed);
}

void LogConsole::SetOnOpened(std::function<void()> onOpened) {
    g_onOpened = std::move(onOpened);
}

void LogConsole::SetExportSource(std::function<std::vector<ExportFile>()> source) {
    g_exportSource = std::move(source);
}

std::filesystem::path LogConsole::DefaultExportPath() {
    return Application::PersistentDataPath() / ("diagnostics-" + StampForFile() + ".zip");
}

namespace {
std::string ConsoleText(std::size_t newest) {
    std::vector<LogEntry> entries = Log::Since(0);
    // The comparison keeps the unsigned subtraction from wrapping: 2000 entries with newest 500
    // start at 1500, while 300 entries start at 0. A newest of 0 gives an empty text.
    std::size_t from = entries.size() > newest ? entries.size() - newest : 0;
    std::string lines;
    for (std::size_t i = from; i < entries.size(); ++i)
        lines += LogView::Format(entries[i]) + "\n";
    return lines;
}

std::vector<ExportFile> ExportFiles(bool withLogFiles, std::size_t consoleLines) {
    std::vector<ExportFile> files;
    // The source is asked anew on each call, so an archive holds its files as they are at that
    // moment. The name test below matches a prefix only: "logs/a" is dropped, "old/logs/a" stays.
    if (g_exportSource) files = g_exportSource();
    if (!withLogFiles)
        std::erase_if(files, [](const ExportFile& f) { return f.name.rfind("logs/", 0) == 0; });
    // The console's lines as they stand, whatever the source adds.
    files.push_back({"console.txt", ConsoleText(consoleLines)});
    return files;
}
}  // namespace

std::string LogConsole::Export(const std::filesystem::path& file) {
    // The archive's contents are gathered before the outcome is logged, so the line about this
    // export isn't in its own console.txt.
    std::string error = SupportArchive::Write(file, ExportFiles(true, Log::kRingSize));
    if (error.empty()) {
        Log::Info("诊断信息已导出：" + file.string());
    } else {
        Log::Error("诊断信息导出失败：" + error);
    }
    return error;
}

std::string LogConsole::ExportBytes(std::size_t maxBytes) {
    if (maxBytes == 0) return SupportArchive::Bytes(ExportFiles(true, Log::kRingSize));
    // Halves the line count until the archive fits: 2000, 1000, 500, 250, 125, 62, 31, 15, 7, 3,
    // 1. The result is therefore the first of these steps that fits, not the exact maximum. Each
    // step builds a whole archive and asks the export source again.
    for (std::size_t lines = Log::kRingSize; lines > 0; lines /= 2) {
        std::string bytes = SupportArchive::Bytes(ExportFiles(false, lines));
        if (bytes.size() <= maxBytes) return bytes;
    }
    // Last try, with an empty console.txt; if even that is over the limit, the caller gets an
    // empty string.
    std::string bytes = SupportArchive::Bytes(ExportFiles(false, 0));
    return bytes.size() <= maxBytes ? bytes : std::string{};
}

void LogConsole::InstallShortcut(Runtime& runtime) {
    // The key is polled from a runtime hook because a closed console is inactive and gets no
    // Update, so it couldn't open itself.
    runtime.AddFrameHook(FramePhase::AfterCoroutines, [] {
        if (Input::GetConsoleKeyDown()) Toggle();
    });
}

void LogConsole::Build() {
    GameObject* root = gameObject();
    GameObject* bar = GameObject::Create("Bar", root);
    RectTransform::Place(bar, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 176});
    bar->AddComponent<Image>()->color = Hex(kBarColour);

    struct FilterButton {
        const char* name;
        const char* label;
        LogFilter filter;
        float x, width;
    };
    // The order must match the LogFilter enum: Refresh compares a button's index with the filter's
    // value to pick the highlighted one. The x values leave gaps of 8 within the group, as in 16 +
    // 112 + 8 = 136.
    const FilterButton filters[] = {{"FilterAll", "全部", LogFilter::All, 16, 112},
                                    {"FilterWarnings", "警告和错误", LogFilter::WarningsAndErrors, 136, 176},
                                    {"FilterErrors", "错误", LogFilter::Errors, 320, 112}};
    for (const FilterButton& f : filters) {
        // Copied so that the click handler holds the value itself; f refers to a local array that
        // is gone when Build returns.
        LogFilter filter = f.filter;
        _filterButtons.push_back(
            AddButton(bar, f.name, f.label, f.x, 0, f.width, [this, filter] { ShowFilter(filter); }));
    }
    Button* pause = AddButton(bar, "Pause", "暂停", 448, 0, 136, [this] { TogglePause(); });
    // Kept because Refresh changes this caption with the pause state.
    _pauseLabel = pause->gameObject()->GetComponentInChildren<Text>();
    AddButton(bar, "Clear", "清空", 592, 0, 142, [this] { ClearLines(); });

    GameObject* search = GameObject::Create("Search", bar);
    RectTransform::Place(search, {0, 1}, {0, 1}, {0, 1}, {16, -88}, {250, 64});
    auto* searchImage = search->AddComponent<Image>();
    searchImage->color = Hex("#0d1117");
    searchImage->cornerRadius = 12;
    GameObject* placeholder = GameObject::Create("Placeholder", search);
    RectTransform::Place(placeholder, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-24, 0});
    Text* placeholderText = AddLabel(placeholder, "搜索", 24, kTimeColour, TextAnchor::MiddleLeft);
    GameObject* typed = GameObject::Create("Text", search);
    RectTransform::Place(typed, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {-24, 0});
    Text* typedText = AddLabel(typed, "", 24, kTextColour, TextAnchor::MiddleLeft);
    _search = search->AddComponent<InputField>();
    _search->textComponent = typedText;
    _search->placeholder = placeholderText;
    _search->characterLimit = 64;
    _search->onValueChanged.AddListener([this](std::string text) {
        // The view refilters at once, but the label is redrawn by the next Refresh.
        _view.SetSearch(std::move(text));
        _dirty = true;
    });
    AddButton(bar, "Copy", "复制", 274, 1, 104, [this] { CopyLines(); });
    AddButton(bar, "Export", "导出诊断信息", 386, 1, 212, [this] { ExportFromButton(); });
    AddButton(bar, "Close", "关闭", 606, 1, 128, [] { Close(); });

    GameObject* viewport = GameObject::Create("Viewport", root);
    // Leaves 296 of the height free and shifts the centre down by 28, so the area begins right
    // under the 176 high bar and ends 120 above the bottom, clear of the status label, which
    // reaches up to 88.
    RectTransform::Place(viewport, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -28}, {-32, -296});
    viewport->AddComponent<RectMask2D>();
    viewport->AddComponent<Image>()->color = Color{0, 0, 0, 0};  // takes the drags
    viewport->AddComponent<LogConsoleScroll>();
    GameObject* lines = GameObject::Create("Lines", viewport);
    RectTransform::Place(lines, {0, 0}, {1, 1}, {0, 0.5f}, {0, 0}, {-12, 0});
    // Aligned to the bottom, so the newest line stays in sight and any excess runs out at the top.
    _lines = AddLabel(lines, "", kFontSize, kTextColour, TextAnchor::LowerLeft);
    _lines->richText = true;

    GameObject* status = GameObject::Create("Status", root);
    RectTransform::Place(status, {0, 0}, {1, 0}, {0.5f, 0}, {0, 16}, {-32, 72});
    _statusLabel = AddLabel(status, "", 22, kTimeColour, TextAnchor::MiddleLeft);
}

const std::string& LogConsole::shownText() const {
    // Static, because the function returns a reference that must stay valid when there is no
    // label.
    static const std::string empty;
    return _lines ? _lines->text : empty;
}

std::string LogConsole::RichLine(const LogEntry& e) {
    // Only the entry's text is defused; the tags around it must stay live. An error reading "a<b"
    // becomes a grey time followed by "E a", the full-width sign and "b", all in #ff7b72.
    return std::string("<color=") + kTimeColour + ">" + e.time + "</color> <color=" + LevelColour(e.level) +
           ">" + LogView::LevelLetter(e.level) + " " + Defuse(e.text) + "</color>";
}

void LogConsole::ShowFilter(LogFilter filter) {
    _view.SetFilter(filter);
    _dirty = true;
}

void LogConsole::TogglePause() {
    _view.SetPaused(!_view.paused());
    // Must follow the change of the flag, since Pull takes nothing while paused. It brings in the
    // lines missed during the pause.
    if (!_view.paused()) _view.Pull();
    _dirty = true;
}

void LogConsole::ClearLines() {
    _view.Clear();
    _dirty = true;
}

void LogConsole::CopyLines() {
    std::string text;
    // Copies every matching line, not just the rows on screen, as plain text without colour tags.
    for (const LogEntry& e : _view.Matching())
        text += LogView::Format(e) + "\n";
    Application::SetClipboard(text);
    SetStatus("已复制 " + std::to_string(_view.Matching().size()) + " 行");
}

void LogConsole::ExportFromButton() {
    std::filesystem::path file = DefaultExportPath();
    std::string error = Export(file);
    if (!error.empty()) {
        SetStatus("导出失败：" + error);
        return;
    }
    SetStatus("已导出：" + file.string());
    // Made absolute first, because a relative path of just a file name would have an empty parent.
    if (revealExports) Application::ShowFolder(std::filesystem::absolute(file).parent_path());
}

void LogConsole::ScrollLines(int lines) {
    _view.ScrollBy(lines);
    _dirty = true;
}

void LogConsole::SetStatus(std::string status) {
    // The message stays under the line count until another one replaces it.
    _status = std::move(status);
    _dirty = true;
}

void LogConsole::Update() {
    // Pulling first lets lines that arrived since the last frame be drawn in this one. Without new
    // lines or a control's change, the labels are left alone.
    if (_view.Pull()) _dirty = true;
    if (_dirty) Refresh();
}

void LogConsole::Refresh() {
    _dirty = false;
    if (!_lines) return;
    // Enough entries to fill the panel when none wraps; the wrapped ones push the oldest past the top edge,
    // where the viewport clips them.
    auto* rect = _lines->gameObject()->GetComponent<RectTransform>();
    float height = rect ? rect->GetCanvasRect().height : 1200;
    // Without a rectangle the height counts as 1200, which gives 40 rows of 30. At least one row
    // is asked for, even when the height is still zero.
    auto rows = static_cast<std::size_t>(std::max(1.0f, height / kLineHeight));
    std::string text;
    for (const LogEntry* e : _view.Window(rows)) {
        if (!text.empty()) text += "\n";
        text += RichLine(*e);
    }
    _lines->text = std::move(text);
    for (size_t i = 0; i < _filterButtons.size(); ++i)
        if (auto* image = _filterButtons[i]->gameObject()->GetComponent<Image>())
            image->color =
                Hex(static_cast<int>(i) == static_cast<int>(_view.filter()) ? kActiveColour : kButtonColour);
    // The caption names what the next click does, so it reads "继续" while paused.
    if (_pauseLabel) _pauseLabel->text = _view.paused() ? "继续" : "暂停";
    std::string state = std::to_string(_view.Matching().size()) + " 行";
    if (_view.paused()) state += " · 已暂停";
    if (!_view.following()) state += " · 向上滚动了 " + std::to_string(_view.scrolledBack()) + " 行";
    if (_statusLabel) _statusLabel->text = _status.empty() ? state : state + "\n" + _status;
}

void LogConsole::OnDestroy() {
    // Clears the pointer only if it refers to this console, so that destroying another instance
    // leaves the current one reachable.
    if (g_console == this) g_console = nullptr;
}

void LogConsoleScroll::OnBeginDrag(PointerEventData&) {
    // Drops the fraction of a line left from the previous drag.
    _carry = 0;
}

void LogConsoleScroll::OnDrag(PointerEventData& eventData) {
    LogConsole* console = LogConsole::Find();
    if (!console) return;
    float scale = Canvas::MappingFor(Screen::width(), Screen::height()).scale;
    // Screen y grows downwards: pulling the lines down brings older ones into view.
    _carry += eventData.delta.y / (LogConsole::kLineHeight * scale);
    // Truncates towards zero, so both directions behave alike, and the rest is carried over. At
    // scale 1.5 a line is 45 pixels: a drag of 30 gives 0.67 and no scroll, the next 30 makes
    // 1.33, which scrolls one line and keeps 0.33.
    int whole = static_cast<int>(_carry);
    if (whole != 0) {
        _carry -= static_cast<float>(whole);
        console->ScrollLines(whole);
    }
}

void LogConsoleScroll::OnScroll(PointerEventData& eventData) {
    LogConsole* console = LogConsole::Find();
    // A step up (y > 0) goes back towards older lines.
    int steps = static_cast<int>(std::lround(eventData.scrollDelta.y));
    // One wheel step moves three lines; a delta that rounds to zero, such as 0.4, is dropped
    // rather than saved up.
    if (console && steps != 0) console->ScrollLines(steps * kLinesPerWheelStep);
}

}  // namespace platform

namespace platform {

bool ConsoleTapGesture::Tap(double time) {
    _taps.push_back(time);
    // The window slides with the newest tap. Taps at 0, 0.5, 1, 1.5 and 2.0 complete the gesture,
    // as exactly two seconds still counts; with the last at 2.1 the first is dropped and four
    // remain.
    std::erase_if(_taps, [time](double t) { return time - t > kWithinSeconds; });
    if (static_cast<int>(_taps.size()) < kTaps) return false;
    // Emptied so that a sixth tap starts a new count instead of completing the gesture again.
    _taps.clear();
    return true;
}

void ConsoleTapGesture::OnPointerClick(PointerEventData&) {
    // Unscaled time, so slowing or stopping the game's clock doesn't alter the two-second window.
    if (Tap(Time::unscaledTime())) LogConsole::Open();
}

}  // namespace platform

using platform::LogConsoleOpener;
TERVANE_COMPONENT(LogConsoleOpener);
