/*
 * Runs the real app against a real local server to check what the log console shows and what the
 * support archive holds. The fixture starts the server over a temporary directory, while the test
 * starts the app itself, twice, on the same app directory. The first run logs in, opens the
 * console and sends a feedback with the archive; the second is pointed at a dead content port, so
 * its update fails and leaves errors to filter and export. Preferences saved by the first run
 * carry over, which gives the final checks on the export something to find.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"
#include "platform/diagnostics/SupportArchive.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPhone = "13800138055";

// A loopback port that nothing listens on: connections to it are refused at once.
int DeadPort() {
    // The socket is bound but never put into listening. Port 0, left by the zeroed address, makes
    // the kernel pick a free one, and getsockname reads back which.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(s);
    return ntohs(addr.sin_port);
}

// Binary mode keeps the zip bytes unchanged. A file that can't be opened gives an empty string,
// not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Support and QA's tool in the real app: the console opened on the user page by its gesture shows the
// login's lines and no secret, sends the support archive with a feedback, and after a failed update shows
// the errors and exports what support needs without the private preferences.
class ConsoleFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-console-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        // The database path matters beyond the database: the server stores feedback attachments
        // beside it, so the test looks for them under `dir`.
        server = std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log",
            std::vector<std::string>{"--dev", "--db", (dir / "api.db").string()});
        ASSERT_TRUE(server->running());
    }
    // The app goes before the server it talks to, and the directory last, since both work in it.
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }
    void StartApp(const std::string& contentUrl) {
        // make_unique builds the new process before the assignment drops an old one. Reset `app`
        // before a second start, or two apps would share one directory.
        app = std::make_unique<AppProcess>(
            dir / "app", std::vector<std::string>{"TERVANE_CONTENT_URL=" + contentUrl,
                                                  "TERVANE_API_URL=" + server->url() + "/app"});
        ASSERT_TRUE(app->Started());
    }
    Json Send(const Json& c) { return app->Send(c); }
    Json Tap(const std::string& path) { return homesteps::Tap(*app, path); }
    // Without TERVANE_SCREENSHOT_DIR even the two frames are skipped, so no step may count on a
    // shot to advance the app.
    void Shot(const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            Send({{"cmd", "tick"}, {"frames", 2}});
            Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
    std::string AllLines() {
        std::string text;
        // The answer needs a name: looping over `Send(...)["lines"]` directly would leave a
        // reference into a destroyed temporary.
        const Json console = Send({{"cmd", "console"}});
        for (const Json& l : console["lines"])
            text += l["text"].get<std::string>() + "\n";
        return text;
    }

    fs::path dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
};

TEST_F(ConsoleFlowTest, GestureLoginLinesFeedbackWithTheArchiveThenErrorsAfterAFailedUpdateAndTheExport) {
    StartApp(server->url());
    homesteps::SkipFirstChoice(*app);
    ASSERT_TRUE(homesteps::LogIn(*app, *server, kPhone));
    const std::string code = homesteps::DevCode(*server, kPhone);
    homesteps::ClosePopup(*app);
    Tap("Canvas/BottomBar/ToggleUser");

    // Four taps, or five slow ones, do nothing; five quick ones open it.
    for (int i = 0; i < 4; ++i)
        Tap("Canvas/Pages/HomeUser/TextSoftware");
    // Lets the four taps lapse; otherwise the first tap of the next loop could count as the fifth.
    Send({{"cmd", "tick"}, {"frames", 150}});
    EXPECT_EQ(Send({{"cmd", "console"}})["open"], false);
    for (int i = 0; i < 5; ++i)
        Tap("Canvas/Pages/HomeUser/TextSoftware");
    ASSERT_EQ(Send({{"cmd", "console"}})["open"], true);
    Shot("console-home");
    std::string lines = AllLines();
    EXPECT_NE(lines.find("/app/code_register_login"), std::string::npos) << "the login's own lines";
    EXPECT_EQ(lines.find(code), std::string::npos) << "the SMS code never reaches the log";
    std::string token = Send({{"cmd", "state"}})["state"].value("User_token", "");
    // An empty token would be found at position 0 of any text, and the check below would then
    // report a leak that isn't there.
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(lines.find(token), std::string::npos) << "nor the session token";
    Send({{"cmd", "key"}, {"key", "back"}});
    Send({{"cmd", "tick"}, {"frames", 2}});
    EXPECT_EQ(Send({{"cmd", "console"}})["open"], false) << "the back key closes it";
    // The training settings' row opens it too; the back key then closes the console before the settings.
    Tap("Canvas/Pages/HomeUser/ButtonClinical");
    Tap("Canvas/ClinicalSettings/Body/ButtonConsole");
    EXPECT_EQ(Send({{"cmd", "console"}})["open"], true);
    Send({{"cmd", "key"}, {"key", "back"}});
    Send({{"cmd", "tick"}, {"frames", 2}});
    EXPECT_EQ(Send({{"cmd", "console"}})["open"], false);
    // One back press must take away the console alone, with the settings still up beneath it; the
    // next press is for the settings.
    EXPECT_EQ(Send({{"cmd", "text"}, {"path", "Canvas/ClinicalSettings/Body/TextConsole"}})["active"], true);
    Send({{"cmd", "key"}, {"key", "back"}});
    Send({{"cmd", "tick"}, {"frames", 2}});

    // Feedback with the archive attached: the server keeps it as a file beside its database.
    Tap("Canvas/Pages/HomeUser/ButtonReport");
    Send({{"cmd", "type"}, {"path", "Canvas/ReportDialog/Body/InputFieldReport"}, {"text", "游戏卡住了"}});
    Send({{"cmd", "toggle"}, {"path", "Canvas/ReportDialog/Body/ToggleAttach"}, {"on", true}});
    Shot("feedback-attach");
    Tap("Canvas/ReportDialog/Body/ButtonSend");
    // Waits for the directory first, because directory_iterator throws on a missing one.
    ASSERT_TRUE(app->TickUntil([&] { return fs::exists(dir / "feedback-attachments"); }, 10));
    std::vector<fs::path> stored;
    // The condition runs again on each try, so it empties the list first; otherwise one file could
    // be counted twice.
    app->TickUntil([&] {
        stored.clear();
        // Only a finished file: the server writes a temporary one first and then renames it.
        for (const auto& e : fs::directory_iterator(dir / "feedback-attachments"))
            if (e.path().extension() == ".zip") stored.push_back(e.path());
        return !stored.empty();
    });
    // Also catches the wait above running out, which leaves the list empty.
    ASSERT_EQ(stored.size(), 1u);
    std::map<std::string, std::string> attached;
    for (auto& f : platform::SupportArchive::Read(ReadFile(stored[0])))
        attached[f.name] = f.bytes;
    EXPECT_TRUE(attached.count("device.json") && attached.count("console.txt") &&
                attached.count("prefs.json"));
    // The first run must be over before StartApp uses its directory again.
    Send({{"cmd", "quit"}});
    app.reset();

    // The next start finds no content server: the update fails, and the console, opened by F12 and
    // filtered to errors, shows why.
    StartApp("http://127.0.0.1:" + std::to_string(DeadPort()));
    auto anError = [&] {
        const Json console = Send({{"cmd", "console"}});
        for (const Json& l : console["lines"])
            if (l["level"] == "error") return true;
        return false;
    };
    ASSERT_TRUE(app->TickUntil(anError, 60)) << AllLines();
    Send({{"cmd", "key"}, {"key", "F12"}});
    Send({{"cmd", "tick"}, {"frames", 2}});
    Tap("LogConsole/Bar/FilterErrors");
    Json console = Send({{"cmd", "console"}});
    ASSERT_EQ(console["open"], true);
    // With nothing shown, the loop over the shown lines would pass without checking anything.
    ASSERT_FALSE(console["shown"].empty());
    // `shown` holds sequence numbers only, so the level is looked up through `lines`: a shown 12
    // passes if the line with seq 12 is an error. A number missing from `lines` yields an empty
    // level and fails.
    std::map<uint64_t, std::string> levels;
    for (const Json& l : console["lines"])
        levels[l["seq"].get<uint64_t>()] = l["level"];
    for (const Json& seq : console["shown"])
        EXPECT_EQ(levels[seq.get<uint64_t>()], "error");
    Shot("console-errors");

    fs::path archive = dir / "support.zip";
    ASSERT_EQ(Send({{"cmd", "console"}, {"export", archive.string()}})["ok"], true);
    std::map<std::string, std::string> files;
    for (auto& f : platform::SupportArchive::Read(ReadFile(archive)))
        files[f.name] = f.bytes;
    for (const char* name :
         {"logs/tervane.log", "device.json", "versions.json", "display.json", "prefs.json", "console.txt"})
        EXPECT_TRUE(files.count(name)) << name;
    Json prefs = Json::parse(files["prefs.json"]);
    EXPECT_FALSE(prefs.contains("MyUserInfoGameStatic")) << "the session record";
    EXPECT_FALSE(prefs.contains("MyUserInfoNickName"));
    // An ordinary preference must survive, so an export that simply dropped everything would fail
    // here.
    EXPECT_EQ(prefs["MyUserAmblyopiaSelection"], 1);
    // Searches the raw text, which catches the phone number under any key, not just the two above.
    EXPECT_EQ(files["prefs.json"].find(kPhone), std::string::npos);
    EXPECT_TRUE(Json::parse(files["versions.json"])["packages"].contains("HomePage"));
    // The mask keeps the nine read, write and execute bits, which must equal 0600; a file left at
    // 0644 would fail.
    EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
