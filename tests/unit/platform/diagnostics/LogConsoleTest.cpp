// The diagnostics console: what it shows of the log, its controls, and that closed it does nothing.
#include "platform/diagnostics/LogConsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/diagnostics/SupportArchive.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// Reduces entries to their text, since sequence numbers and times vary from run to run.
std::vector<std::string> Texts(const std::vector<LogEntry>& entries) {
    std::vector<std::string> out;
    for (const LogEntry& e : entries)
        out.push_back(e.text);
    return out;
}

// Tests the view's logic without a runtime or any UI. The log behind it is shared by the process,
// so clearing first makes the new view skip what earlier tests wrote.
class LogViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetStderr(false);
        view.Clear();  // only this test's lines
    }
    void TearDown() override { Log::SetStderr(true); }
    LogView view;
};

TEST_F(LogViewTest, FiltersBySeverityAndSearchesWithoutCaseForLetters) {
    Log::Info("login sent");
    Log::Warning("slow Server");
    Log::Error("下载失败：server error");
    Log::Info("scene loaded");
    view.Pull();
    struct Case {
        LogFilter filter;
        const char* search;
        std::vector<std::string> want;
    };
    // Filter and search must both accept a line: "slow" under Errors finds nothing because that
    // line is a warning. "SERVER" finds both spellings, which shows that case is ignored for Latin
    // letters.
    const Case cases[] = {
        {LogFilter::All, "", {"login sent", "slow Server", "下载失败：server error", "scene loaded"}},
        {LogFilter::WarningsAndErrors, "", {"slow Server", "下载失败：server error"}},
        {LogFilter::Errors, "", {"下载失败：server error"}},
        {LogFilter::All, "SERVER", {"slow Server", "下载失败：server error"}},
        {LogFilter::All, "下载", {"下载失败：server error"}},
        {LogFilter::Errors, "slow", {}},
        {LogFilter::All, "nothing like it", {}},
    };
    for (const Case& c : cases) {
        // Both settings are replaced for every case, so nothing carries over. No new Pull is
        // needed, because they apply to lines the view already holds.
        view.SetFilter(c.filter);
        view.SetSearch(c.search);
        EXPECT_EQ(Texts(view.Matching()), c.want) << static_cast<int>(c.filter) << " '" << c.search << "'";
    }
    view.SetFilter(LogFilter::Errors);
    view.SetSearch("");
    Log::Error("another failure");
    Log::Info("not an error");
    view.Pull();
    EXPECT_EQ(Texts(view.Matching()), (std::vector<std::string>{"下载失败：server error", "another failure"}))
        << "new lines pass the same filter";
}

TEST_F(LogViewTest, PauseFreezesTheViewClearForgetsAndScrolledBackTheWindowStaysPut) {
    for (int i = 0; i < 10; ++i)
        Log::Info("a" + std::to_string(i));
    view.Pull();
    // Window hands out pointers to entries; copying the texts at once lets the results be compared
    // by value.
    auto window = [&](size_t rows) {
        std::vector<std::string> out;
        for (const LogEntry* e : view.Window(rows))
            out.push_back(e->text);
        return out;
    };
    EXPECT_EQ(window(3), (std::vector<std::string>{"a7", "a8", "a9"})) << "follows the newest";

    // Scrolling back by two hides a8 and a9, so three rows end at a7.
    view.ScrollBy(2);
    EXPECT_FALSE(view.following());
    EXPECT_EQ(window(3), (std::vector<std::string>{"a5", "a6", "a7"}));
    Log::Info("a10");
    // The new line arrives below the window. To keep showing a5 to a7, the distance from the end
    // has to grow from two to three.
    view.Pull();
    EXPECT_EQ(window(3), (std::vector<std::string>{"a5", "a6", "a7"}))
        << "scrolled back, it stays on its lines";
    // Scrolling far past the newest line stops at the end and turns following back on.
    view.ScrollBy(-100);
    EXPECT_TRUE(view.following());
    EXPECT_EQ(window(2), (std::vector<std::string>{"a9", "a10"}));
    // With eleven lines the scroll stops at ten, leaving a0 as the last row. Two rows were asked
    // for, but only one exists there.
    view.ScrollBy(1000);
    EXPECT_EQ(window(2), (std::vector<std::string>{"a0"})) << "no further back than the oldest line";
    view.ScrollToEnd();

    view.SetPaused(true);
    Log::Info("while paused");
    // Pull reports whether it took in new lines. While paused it takes none, yet the line stays in
    // the log's ring for the Pull after resuming.
    EXPECT_FALSE(view.Pull());
    EXPECT_EQ(view.Matching().back().text, "a10");
    view.SetPaused(false);
    EXPECT_TRUE(view.Pull());
    EXPECT_EQ(view.Matching().back().text, "while paused") << "caught up on resume";

    view.Clear();
    EXPECT_TRUE(view.Matching().empty());
    // Clear must also move the reading position forward; emptying the list alone would let this
    // Pull fetch the same lines from the ring again.
    EXPECT_FALSE(view.Pull()) << "cleared lines do not come back";
    Log::Warning("after the clear");
    view.Pull();
    EXPECT_EQ(Texts(view.Matching()), std::vector<std::string>{"after the clear"});
}

TEST(LogConsoleLine, ShowsTimeLevelAndTextWithTheTextsTagsDefused) {
    LogEntry e{1, "10:11:12.345", LogLevel::Error, "bad <color=red>x</color>"};
    EXPECT_EQ(LogView::Format(e), "10:11:12.345 E bad <color=red>x</color>")
        << "the clipboard gets it as written";
    std::string rich = LogConsole::RichLine(e);
    // The time and the rest are searched for separately, which leaves RichLine free to put its own
    // markup around them.
    EXPECT_NE(rich.find("10:11:12.345"), std::string::npos);
    EXPECT_EQ(rich.find("<color=red>"), std::string::npos) << rich;
    // Only the opening bracket is swapped for its full-width form. That is enough to stop the text
    // from being read as a tag, and the line stays legible.
    EXPECT_NE(rich.find("E bad ＜color=red>x＜/color>"), std::string::npos) << rich;
}

// Runs the console inside a real runtime, with the clipboard replaced by a string. The clipboard
// callbacks capture this fixture, so TearDown has to remove them before the object is destroyed.
class LogConsoleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log::SetStderr(false);
        Application::SetClipboardBackend([this](const std::string& t) { clipboard = t; },
                                         [this] { return clipboard; });
    }
    void TearDown() override {
        Application::SetClipboardBackend({}, {});
        LogConsole::SetExportSource({});
        Log::SetStderr(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step(1.0f / 60);
    }
    Runtime rt;
    std::string clipboard;
};

TEST_F(LogConsoleTest, IsBuiltAtItsFirstOpeningAndClosedDoesNoWork) {
    Frames(1);
    EXPECT_EQ(LogConsole::Find(), nullptr) << "nothing exists before it is opened";
    LogConsole::Open();
    ASSERT_NE(LogConsole::Find(), nullptr);
    Log::Warning("seen while open");
    // The line is looked for after a frame, since the shown text is brought up to date as the
    // runtime steps.
    Frames(1);
    EXPECT_NE(LogConsole::Find()->shownText().find("seen while open"), std::string::npos);

    LogConsole::Close();
    // A copy taken after closing. If the console still did layout work, the fifty lines and five
    // frames below would change the text.
    std::string before = LogConsole::Find()->shownText();
    for (int i = 0; i < 50; ++i)
        Log::Info("written while closed " + std::to_string(i));
    Frames(5);
    EXPECT_FALSE(LogConsole::IsOpen());
    EXPECT_FALSE(LogConsole::Find()->gameObject()->activeInHierarchy()) << "no update, no drawing";
    EXPECT_EQ(LogConsole::Find()->shownText(), before) << "no layout while closed";

    // Reopening catches up from the log's ring, which has room for far more than the fifty lines
    // written meanwhile.
    LogConsole::Toggle();
    Frames(1);
    EXPECT_NE(LogConsole::Find()->shownText().find("written while closed 49"), std::string::npos)
        << "the ring kept them";
}

TEST_F(LogConsoleTest, ControlsFilterPauseCopyAndExport) {
    LogConsole::Open();
    LogConsole& console = *LogConsole::Find();
    // Drops lines left in the shared log by other tests, so the searches below see only this
    // test's lines.
    console.ClearLines();
    Log::Info("ordinary");
    Log::Error("broken");
    Frames(1);
    console.ShowFilter(LogFilter::Errors);
    Frames(1);
    EXPECT_EQ(console.shownText().find("ordinary"), std::string::npos);
    EXPECT_NE(console.shownText().find("broken"), std::string::npos);
    console.CopyLines();
    // The copy uses the plain format with the level letter, and the line ends in a newline.
    EXPECT_NE(clipboard.find(" E broken\n"), std::string::npos) << clipboard;
    EXPECT_EQ(clipboard.find("ordinary"), std::string::npos) << "what the filter shows";

    console.TogglePause();
    Log::Error("while paused");
    Frames(2);
    EXPECT_EQ(console.shownText().find("while paused"), std::string::npos);
    console.TogglePause();
    Frames(1);
    EXPECT_NE(console.shownText().find("while paused"), std::string::npos);

    // A wheel step up over the lines goes three lines back, and stays there while lines arrive.
    console.ShowFilter(LogFilter::All);
    // More lines than one wheel step moves, so there is something to scroll back over.
    for (int i = 0; i < 40; ++i)
        Log::Info("filler " + std::to_string(i));
    Frames(1);
    PointerEventData wheel;
    wheel.scrollDelta = {0, 1};
    auto* scroll = console.gameObject()->GetComponentInChildren<LogConsoleScroll>();
    ASSERT_NE(scroll, nullptr);
    // Calls the handler directly, so no pointer position or hit test is involved.
    scroll->OnScroll(wheel);
    Frames(1);
    EXPECT_EQ(console.view().scrolledBack(), LogConsoleScroll::kLinesPerWheelStep);
    // Three lines back from filler 39 hides 37 to 39 and makes 36 the newest one shown.
    EXPECT_EQ(console.shownText().find("filler 39"), std::string::npos);
    EXPECT_NE(console.shownText().find("filler 36"), std::string::npos);
    // Five steps down are more than the one step taken up, so the view stops at the newest line
    // and follows again.
    wheel.scrollDelta = {0, -5};
    scroll->OnScroll(wheel);
    EXPECT_TRUE(console.view().following());

    // The source supplies extra files for the archive. They come first, and the console adds its
    // own lines as console.txt after them.
    LogConsole::SetExportSource([] { return std::vector<ExportFile>{{"device.json", "{}"}}; });
    std::string bytes = LogConsole::ExportBytes();
    std::vector<ExportFile> files = SupportArchive::Read(bytes);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "device.json");
    EXPECT_EQ(files[1].name, "console.txt");
    EXPECT_NE(files[1].bytes.find(" E broken"), std::string::npos);
    // Bytes that are not an archive give an empty list.
    EXPECT_TRUE(SupportArchive::Read("not a zip").empty());
}

}  // namespace

namespace {

TEST(ConsoleTapGestureTest, FiveTapsWithinTwoSecondsOpenItAndNothingLessDoes) {
    struct Case {
        const char* name;
        std::vector<double> taps;
        bool opens;
    };
    // What counts is the span of the latest five taps. In the slow start case the tap at 0 drops
    // out and 3 to 3.8 spans 0.8 seconds; the slow taps span 2.4, which is too long. A span of
    // exactly 2 still opens.
    const Case cases[] = {
        {"five quick taps", {0, 0.2, 0.4, 0.6, 0.8}, true},
        {"four taps", {0, 0.2, 0.4, 0.6}, false},
        {"five slow taps", {0, 0.6, 1.2, 1.8, 2.4}, false},
        {"a slow start then five quick", {0, 3, 3.2, 3.4, 3.6, 3.8}, true},
        {"five within exactly two seconds", {0, 0.5, 1, 1.5, 2}, true},
    };
    for (const Case& c : cases) {
        // The gesture remembers earlier taps, so each case starts with a new one.
        ConsoleTapGesture gesture;
        bool opened = false;
        // Each tap overwrites the result, so only the answer to the last tap is checked.
        for (double t : c.taps)
            opened = gesture.Tap(t);
        EXPECT_EQ(opened, c.opens) << c.name;
    }
}

}  // namespace
