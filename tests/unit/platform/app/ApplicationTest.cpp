/*
 * Exercises the process-wide services of Application: opening links and folders in an external
 * program, decoding URLs, seeded random numbers, resolving data folders, the clipboard, the quit
 * flag and the clock. Links are tested for real, with a small shell script as the opener that
 * writes down what it received. Because the opener, the environment variables, the clipboard back
 * end and the clock outlive a test, the tests that replace them also put them back or remove their
 * replacement.
 */
#include "platform/app/Application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "CaseNames.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Polls in short steps; the bound only keeps a broken build from hanging the run.
bool WaitUntil(const std::function<bool()>& done) {
    // 2000 rounds of 5 ms give up after roughly ten seconds.
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more look, for a condition that came true during the last sleep.
    return done();
}

// Puts a recording script in the place of the system's opener, so that a test can compare the
// exact arguments. The script runs as a process of its own, which is why its results are polled
// for and not read straight after the call.
class OpenUrlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::path(::testing::TempDir()) / ("open-url-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        _args = _dir / "args";
        // Records its process id, its argument count and its arguments NUL-separated, renamed into place so
        // a reader never sees half a file.
        const fs::path script = _dir / "opener.sh";
        // The path of `_args` is written into the script, so it must be set first. The unnamed
        // stream closes at the end of the statement, leaving a complete script on disk before
        // anything starts it.
        std::ofstream(script)
            << "#!/bin/sh\n"
            << "out='" << _args.string() << "'\n"
            << "{ printf '%s\\n%s\\n' \"$$\" \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; }"
            << " > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
        // Without the execute permission the script could not be started as a program.
        fs::permissions(script, fs::perms::owner_all);
        Application::SetUrlOpener(script.string());
    }
    void TearDown() override {
        Application::SetUrlOpener("");
        fs::remove_all(_dir);
    }

    // What one start of the opener left behind; the process id stays text because it is only used
    // to build a /proc path.
    struct Run {
        std::string pid;
        std::vector<std::string> args;
    };

    // Waits for the record, reads the two lines with process id and argument count, then the
    // arguments, and deletes the record.
    Run RecordedRun() {
        EXPECT_TRUE(WaitUntil([&] { return fs::exists(_args); })) << "the opener never ran";
        std::ifstream in(_args, std::ios::binary);
        Run run;
        std::string count;
        std::getline(in, run.pid);
        std::getline(in, count);
        // Splitting at NUL keeps spaces, quotes and line breaks inside an argument, and an empty
        // argument still counts as one.
        for (std::string arg; std::getline(in, arg, '\0');)
            run.args.push_back(arg);
        // The count comes from the shell's own `$#`, so it would expose an argument lost or split
        // while parsing.
        EXPECT_EQ(count, std::to_string(run.args.size()));
        // A record left in place would satisfy the next call at once, with the arguments of the
        // previous run.
        fs::remove(_args);
        return run;
    }

    fs::path _dir;
    fs::path _args;
};

TEST_F(OpenUrlTest, PassesTheLinkAsOneUnchangedArgument) {
    const std::vector<std::string> urls = {
        "https://example.com/a b?q=\"x\"&y='z';rm -rf ~;$(touch pwned)`id`|cat>x",
        "HTTP://EXAMPLE.COM/%E4%BD%A0",
        "tel:+86 10 8888 0000",
        "mailto:parent@example.com?subject=视力 训练",
        "weixin://dl/business/?t=abc",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        // Stops the test here on failure, as RecordedRun would otherwise wait out its whole time
        // limit for an opener that was not started.
        ASSERT_TRUE(Application::OpenURL(url));
        const Run run = RecordedRun();
        EXPECT_EQ(run.args, std::vector<std::string>{url});
        // An exited opener that nobody waits for stays in /proc as a zombie.
        EXPECT_TRUE(WaitUntil([&] { return !fs::exists("/proc/" + run.pid); })) << "opener left as a zombie";
    }
    // A shell expanding the first link would have run its `touch pwned`.
    EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(OpenUrlTest, ShowsOnlyAnExistingFolderGivenByItsAbsolutePath) {
    ASSERT_TRUE(Application::ShowFolder(_dir));
    EXPECT_EQ(RecordedRun().args, std::vector<std::string>{_dir.string()});
    // One path for each reason to refuse: not absolute, not there, and there but a regular file.
    for (const fs::path& bad : {fs::path("relative/folder"), _dir / "missing", _dir / "opener.sh"}) {
        SCOPED_TRACE(bad.string());
        EXPECT_FALSE(Application::ShowFolder(bad));
    }
}

TEST_F(OpenUrlTest, RefusesUnsafeLinks) {
    // The cases cover schemes that are not accepted, a missing or malformed scheme, characters
    // before the scheme, and control characters anywhere. The last one needs its explicit length:
    // 20 characters of link, the NUL and "tail" make 25, where a plain literal would end at the
    // NUL and become a valid link.
    const std::vector<std::string> urls = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com/",
        "https",
        ":https://example.com",
        "-https://example.com",
        " https://example.com",
        "ht tp://example.com",
        "https//example.com",
        "https://example.com/\nsecond line",
        "\thttps://example.com",
        "https://example.com/\x7f",
        std::string("https://example.com/\0tail", 25),
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Application::OpenURL(url));
    }
}

TEST_F(OpenUrlTest, MissingOpenerIsReported) {
    // The failure happens when the program is started, yet it has to reach the caller as a false
    // result.
    Application::SetUrlOpener((_dir / "no-such-opener").string());
    EXPECT_FALSE(Application::OpenURL("https://example.com/"));
}

struct UnEscapeCase {
    std::string escaped;
    std::string expected;
};

// GoogleTest finds this overload by the argument's type; PrintToString escapes NUL and ill-formed
// bytes, so a failing case stays readable.
void PrintTo(const UnEscapeCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.escaped) << " -> " << ::testing::PrintToString(c.expected);
}

class UnEscapeUrlTest : public ::testing::TestWithParam<UnEscapeCase> {};

TEST_P(UnEscapeUrlTest, Decodes) {
    EXPECT_EQ(Application::UnEscapeURL(GetParam().escaped), GetParam().expected);
}

// A plus sign stays a plus, and an incomplete or non-hex escape is kept as written. Ill-formed
// bytes are counted by subsequence: "%E4%BD" is the valid start of a three-byte character and
// gives one U+FFFD, while "%ED%A0%80" gives three, since A0 may not follow ED. The split literal
// after "\xBD" keeps the letter b from being read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnEscapeUrlTest,
    ::testing::Values(UnEscapeCase{"%E4%BD%A0%E5%A5%BD", "你好"}, UnEscapeCase{"%e4%bd%a0", "你"},
                      UnEscapeCase{"a+b", "a+b"}, UnEscapeCase{"a%20b%2Fc", "a b/c"}, UnEscapeCase{"", ""},
                      UnEscapeCase{"你好%21", "你好!"}, UnEscapeCase{"%zz%", "%zz%"},
                      UnEscapeCase{"100%", "100%"}, UnEscapeCase{"%4", "%4"}, UnEscapeCase{"%2", "%2"},
                      UnEscapeCase{"%00x", std::string("\0x", 2)},
                      // Bytes that are not UTF-8 become U+FFFD, one for each
                      // maximal ill-formed subsequence.
                      UnEscapeCase{"a%FFb",
                                   "a\xEF\xBF\xBD"
                                   "b"},
                      UnEscapeCase{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      UnEscapeCase{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                      UnEscapeCase{"%E4%BD", "\xEF\xBF\xBD"}, UnEscapeCase{"%E4%BDx", "\xEF\xBF\xBDx"}),
    [](const auto& info) { return ::test::CaseName(info.param.escaped); });

TEST(ApplicationRandomTest, IntRangeStaysInBoundsAndReachesBothEnds) {
    Application::SeedRandom(12345);
    struct Range {
        int min;
        int max;
    };
    // The upper bound is exclusive, so {3, 4} can only give 3. With at most ten possible values,
    // 5000 draws make missing either end practically impossible.
    for (const Range range : {Range{0, 10}, Range{-5, 5}, Range{3, 4}, Range{INT_MIN, INT_MIN + 3}}) {
        std::set<int> seen;
        for (int i = 0; i < 5000; ++i) {
            const int value = Application::RandomRange(range.min, range.max);
            ASSERT_GE(value, range.min);
            ASSERT_LT(value, range.max);
            seen.insert(value);
        }
        EXPECT_EQ(*seen.begin(), range.min);
        EXPECT_EQ(*seen.rbegin(), range.max - 1);
    }
    for (int i = 0; i < 1000; ++i) {
        // This span is 2^32 - 1 values wide and does not fit an int, so a width computed as max -
        // min in int would overflow.
        const int value = Application::RandomRange(INT_MIN, INT_MAX);
        ASSERT_LT(value, INT_MAX);
    }
    // An empty or reversed range gives its first argument.
    EXPECT_EQ(Application::RandomRange(7, 7), 7);
    EXPECT_EQ(Application::RandomRange(9, 2), 9);
}

TEST(ApplicationRandomTest, FloatsStayInBounds) {
    Application::SeedRandom(6789);
    struct Range {
        float min;
        float max;
    };
    // Unlike the int version, the upper bound may be reached, and {5, 5} has to give exactly 5.
    // The width of the last range overflows a float to infinity, which would push a simple min + t
    // * (max - min) out of bounds.
    for (const Range range :
         {Range{0.f, 1.f}, Range{-2.5f, 2.5f}, Range{5.f, 5.f}, Range{-FLT_MAX, FLT_MAX}}) {
        for (int i = 0; i < 2000; ++i) {
            const float value = Application::RandomRange(range.min, range.max);
            ASSERT_GE(value, range.min);
            ASSERT_LE(value, range.max);
        }
    }
    for (int i = 0; i < 2000; ++i) {
        const float value = Application::RandomValue();
        ASSERT_GE(value, 0.f);
        ASSERT_LE(value, 1.f);
    }
}

TEST(ApplicationRandomTest, SameSeedRepeatsTheSequence) {
    auto draw = [] {
        std::vector<int> values;
        for (int i = 0; i < 20; ++i)
            values.push_back(Application::RandomRange(0, 1000));
        return values;
    };
    Application::SeedRandom(42);
    const auto first = draw();
    Application::SeedRandom(42);
    EXPECT_EQ(draw(), first);
    Application::SeedRandom(43);
    // Two seeds agreeing on 20 draws out of 1000 values is very unlikely, and with fixed seeds the
    // outcome does not vary between runs.
    EXPECT_NE(draw(), first);
}

// One environment and the folders expected from it; a null variable is unset, which is a different
// case from one set to an empty string.
struct FoldersCase {
    const char* name;
    std::optional<fs::path> dataDirOverride;
    const char* xdgData;  // nullptr: unset
    const char* xdgConfig;
    const char* home;
    fs::path persistent;
    fs::path config;
};

void PrintTo(const FoldersCase& c, std::ostream* os) {
    *os << c.name;
}

// Changes the real environment of the test process, so the three variables are saved before each
// case and restored after it.
class ResolveFoldersTest : public ::testing::TestWithParam<FoldersCase> {
  protected:
    void SetUp() override {
        // Values are copied into strings because a pointer from getenv may become invalid once the
        // variable is changed. A variable that is unset gets no entry.
        for (const char* name : kVariables)
            if (const char* value = std::getenv(name)) _saved.emplace_back(name, value);
    }
    void TearDown() override {
        // Unsetting all three first matters for those without a saved entry: they would otherwise
        // keep the value of the last case.
        for (const char* name : kVariables)
            ::unsetenv(name);
        for (const auto& [name, value] : _saved)
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    static void Set(const char* name, const char* value) {
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }

    static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"};
    std::vector<std::pair<std::string, std::string>> _saved;
};

TEST_P(ResolveFoldersTest, Resolves) {
    const auto& c = GetParam();
    Set("XDG_DATA_HOME", c.xdgData);
    Set("XDG_CONFIG_HOME", c.xdgConfig);
    Set("HOME", c.home);
    const DataFolders folders = Application::ResolveFolders(c.dataDirOverride, "/opt/tervane/bin");
    // The built-in folder depends only on the program's folder, whatever the override and the
    // variables say.
    EXPECT_EQ(folders.builtin, fs::path("/opt/tervane/bin/data"));
    EXPECT_EQ(folders.persistent, c.persistent);
    EXPECT_EQ(folders.config, c.config);
}

// An override beats the XDG variables, is used without an added "tervane", and holds the config
// folder inside itself; a relative one is made absolute against the working folder. Relative or
// empty XDG values are skipped in favour of the defaults under HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, ResolveFoldersTest,
    ::testing::Values(FoldersCase{"Override", fs::path("/srv/kid"), "/x/data", "/x/config", "/home/kid",
                                  "/srv/kid", "/srv/kid/config"},
                      FoldersCase{"RelativeOverride", fs::path("rel/kid"), nullptr, nullptr, "/home/kid",
                                  fs::absolute("rel/kid"), fs::absolute("rel/kid") / "config"},
                      FoldersCase{"XdgSet", std::nullopt, "/x/data", "/x/config", "/home/kid",
                                  "/x/data/tervane", "/x/config/tervane"},
                      FoldersCase{"XdgRelativeIgnored", std::nullopt, "x/data", "./config", "/home/kid",
                                  "/home/kid/.local/share/tervane", "/home/kid/.config/tervane"},
                      FoldersCase{"XdgEmptyIgnored", std::nullopt, "", "", "/home/kid",
                                  "/home/kid/.local/share/tervane", "/home/kid/.config/tervane"},
                      FoldersCase{"HomeFallback", std::nullopt, nullptr, nullptr, "/home/kid",
                                  "/home/kid/.local/share/tervane", "/home/kid/.config/tervane"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplicationTest, SetDataFoldersIsWhatThePathsReport) {
    Application::SetDataFolders("/a/builtin", "/b/persistent", "/c/config");
    EXPECT_EQ(Application::StreamingAssetsPath(), fs::path("/a/builtin"));
    EXPECT_EQ(Application::PersistentDataPath(), fs::path("/b/persistent"));
    EXPECT_EQ(Application::ConfigPath(), fs::path("/c/config"));
}

TEST(ApplicationTest, ClipboardIsInMemoryUntilABackEndIsPlugged) {
    Application::SetClipboardBackend(nullptr, nullptr);
    Application::SetClipboard("本地文本");
    EXPECT_EQ(Application::GetClipboard(), "本地文本");

    std::string system = "from the system";
    Application::SetClipboardBackend([&](const std::string& text) { system = text; }, [&] { return system; });
    EXPECT_EQ(Application::GetClipboard(), "from the system");
    Application::SetClipboard("复制");
    EXPECT_EQ(system, "复制");
    EXPECT_EQ(Application::GetClipboard(), "复制");

    // The back end captures the local `system` by reference, so it must be unplugged before the
    // test returns. The earlier text then reappears, which shows that copying to the back end left
    // the in-memory clipboard untouched.
    Application::SetClipboardBackend(nullptr, nullptr);
    EXPECT_EQ(Application::GetClipboard(), "本地文本");
}

TEST(ApplicationTest, QuitIsRequestedUntilReset) {
    // The flag is shared by the whole process, so an earlier request must not leak in.
    Application::ResetQuit();
    EXPECT_FALSE(Application::QuitRequested());
    Application::Quit();
    EXPECT_TRUE(Application::QuitRequested());
    Application::ResetQuit();
    EXPECT_FALSE(Application::QuitRequested());
}

TEST(ApplicationTest, TimeComesFromTheReplaceableClock) {
    // 1700000000 seconds after the epoch is 2023-11-14 22:13:20 UTC. tm counts years from 1900 and
    // months from 0, hence the additions below.
    const auto fixed = std::chrono::system_clock::time_point(std::chrono::seconds(1700000000));
    Application::SetClock([fixed] { return fixed; });
    EXPECT_EQ(Application::Now(), fixed);
    const std::tm utc = Application::UtcTime();
    EXPECT_EQ(utc.tm_year + 1900, 2023);
    EXPECT_EQ(utc.tm_mon + 1, 11);
    EXPECT_EQ(utc.tm_mday, 14);
    EXPECT_EQ(utc.tm_hour, 22);
    EXPECT_EQ(utc.tm_min, 13);
    EXPECT_EQ(utc.tm_sec, 20);
    // Only the seconds are compared, because the time zone of the machine may shift the other
    // fields.
    EXPECT_EQ(Application::LocalTime().tm_sec, 20);
    // Without a replacement the real time is reported again; a fixed clock left behind would also
    // stop time for later tests.
    Application::SetClock(nullptr);
    EXPECT_NE(Application::Now(), fixed);
}

TEST(ApplicationTest, ProductFacts) {
    // The answer is "Android" even though these tests run on a system with /proc and XDG folders.
    EXPECT_EQ(Application::Platform(), "Android");
    EXPECT_FALSE(Application::Version().empty());
    EXPECT_FALSE(Application::ProductName().empty());
}

}  // namespace
}  // namespace platform
