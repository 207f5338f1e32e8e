/*
 * Plays both text games from the home page to a solved puzzle and back, reading the solution out
 * of the running game. SetUp starts a server and an app and signs in, so a test begins on the home
 * page. From there a test opens its game, picks a word set and level through Choose, presses start
 * and solves the first puzzle. Missing and OptionsShowing find the option to click in the select
 * game; SlotsOf and SolveByDrags put the tiles in order in the line game. The other word sets are
 * only started and checked on screen.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

// Typed at login and used again to fetch the code, so the two must agree.
constexpr const char* kPhone = "13800138002";

// The two text games in the real app against the real API and content servers: signed in, each game comes
// from its package through the update driver, is played through its start panel and its puzzles, and
// leads home again.
class TextGamesFlowTest : public ::testing::Test {
  protected:
    // Runs anew for each test, with a fresh server, database and app. Both tests use the same
    // directory name when run in one process, hence the wipe first. A fatal failure here or inside
    // LogIn makes the test framework skip the test body.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-textgames-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        server = std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log",
            std::vector<std::string>{"--dev", "--db", (dir / "api.db").string()});
        ASSERT_TRUE(server->running());
        app = std::make_unique<AppProcess>(
            dir / "app", std::vector<std::string>{"TERVANE_CONTENT_URL=" + server->url(),
                                                  "TERVANE_API_URL=" + server->url() + "/app"});
        ASSERT_TRUE(app->Started());
        homesteps::SkipFirstChoice(*app);
        LogIn();
    }
    // Stops the app while its server is still up, then removes the files that both were using.
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }

    Json Send(const Json& c) { return app->Send(c); }
    // Hands back the click's answer after running two frames, so what the click changed can be
    // read straight away.
    Json Click(const std::string& path) {
        Json answer = Send({{"cmd", "click"}, {"path", path}});
        Send({{"cmd", "tick"}, {"frames", 2}});
        return answer;
    }
    Json Get(const std::string& component, const std::string& field) {
        return Send({{"cmd", "get"}, {"component", component}, {"field", field}})["value"];
    }
    // Gives an empty string when the answer holds no text, which OptionsShowing uses to pass over
    // options that are not shown.
    std::string Text(const std::string& path) {
        Json t = Send({{"cmd", "text"}, {"path", path}})["text"];
        return t.is_string() ? t.get<std::string>() : "";
    }
    void Shot(const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
    // An empty result means no code yet; LogIn keeps asking until one arrives or its wait runs
    // out.
    std::string DevCode() {
        httplib::Client client("127.0.0.1", server->port());
        auto res = client.Get(std::string("/dev/sms?phone=") + kPhone);
        if (!res || res->status != 200) return {};
        return Json::parse(res->body).value("code", "");
    }
    void LogIn() {
        ASSERT_TRUE(app->WaitForScene("LoginRegister"));
        Click("Canvas/LoginStatement/ButtonYes");
        Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Phone"}, {"text", kPhone}});
        Click("Canvas/LoginRegister/ValidatePanel/ButtonCode");
        std::string code;
        // The result of the wait is not used: `code` is filled by the condition itself, and the
        // assertion below catches a time-out.
        app->TickUntil([&] { return !(code = DevCode()).empty(); }, 10);
        ASSERT_FALSE(code.empty());
        Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
        Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", code}});
        Click("Canvas/LoginRegister/ValidatePanel/ButtonLogin");
        ASSERT_TRUE(app->WaitForScene("HomePage"));
    }
    // `path` is the root of the game's canvas, which differs between the two games. In both,
    // `skin` 0 is Chinese, 1 English and 2 arithmetic. `diff` is an index into the level list, so
    // what it selects depends on the word set.
    void Choose(const std::string& path, int skin, int diff) {
        ASSERT_EQ(
            Send({{"cmd", "select"}, {"path", path + "/StartPanel/Dropdown_Word"}, {"index", skin}})["ok"],
            true);
        Send({{"cmd", "tick"}, {"frames", 2}});
        ASSERT_EQ(
            Send({{"cmd", "select"}, {"path", path + "/StartPanel/Dropdown_Level"}, {"index", diff}})["ok"],
            true);
        Send({{"cmd", "tick"}, {"frames", 2}});
    }

    // Text select: the missing characters, as the right option shows them.
    std::string Missing() {
        // Two missing characters A and B give "A  B", with two spaces between; a single one stands
        // alone. The separator must match the option labels exactly, because OptionsShowing
        // compares whole strings.
        std::string missing;
        for (const auto& label : Get("TS_GameManager", "SaveGridText")) {
            if (!missing.empty()) missing += "  ";
            missing += label.value("text", "");
        }
        return missing;
    }
    // The paths of the shown options whose text is (or is not) `text`.
    std::vector<std::string> OptionsShowing(const std::string& text, bool equal) {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) {
            std::string path = "Canvas/Options/Option" + std::to_string(i);
            if (Text(path + "/Text").empty()) continue;
            // Keeps an option when the result of the comparison is the one asked for. With options
            // "A" and "B" and text "A", `equal` true returns the first and false the second.
            if ((Text(path + "/Text") == text) == equal) out.push_back(path);
        }
        return out;
    }

    // Text line: the path of the tile in each slot of `grid` and its character, in slot order.
    struct Slot {
        std::string tile, text;
    };
    std::vector<Slot> SlotsOf(const std::string& grid, int slots) {
        // A tile keeps its number when it moves to another slot, so each slot is tried with every
        // tile number, at most 16 paths for four slots. A slot where no tile answers adds nothing,
        // and the shorter result tells the caller that the grid could not be read.
        std::vector<Slot> out;
        for (int s = 0; s < slots; ++s)
            for (int t = 0; t < slots; ++t) {
                std::string tile = grid + "/Slot" + std::to_string(s) + "/Tile" + std::to_string(t);
                Json answer = Send({{"cmd", "text"}, {"path", tile + "/Label"}});
                if (answer["ok"] != true) continue;
                out.push_back({tile, answer["text"]});
                break;
            }
        return out;
    }
    // Drags tiles onto one another until they spell `want`; returns the number of drags.
    int SolveByDrags(const std::string& grid, int slots, const std::string& want) {
        // Settles the slots from left to right. If slot i is wrong, the first later tile with the
        // needed letter is dragged onto it and the two swap, so settled slots are not disturbed
        // and at most slots - 1 drags are needed. For "word" shown as "drow", w swaps with d to
        // give "wrod", then o swaps with r: two drags.
        int drags = 0;
        for (int i = 0; i < slots; ++i) {
            // Read again in each round, because a swap changes the slot part of both tiles' paths.
            std::vector<Slot> now = SlotsOf(grid, slots);
            // -1 marks an unreadable grid and keeps it apart from 0, which means that the tiles
            // were already in order.
            if (static_cast<int>(now.size()) != slots) return -1;
            std::string c = want.substr(static_cast<size_t>(i), 1);
            if (now[static_cast<size_t>(i)].text == c) continue;
            for (int j = i + 1; j < slots; ++j)
                if (now[static_cast<size_t>(j)].text == c) {
                    Json answer = Send({{"cmd", "drag"},
                                        {"from", now[static_cast<size_t>(j)].tile},
                                        {"to", now[static_cast<size_t>(i)].tile}});
                    EXPECT_EQ(answer["ok"], true) << answer.dump();
                    // The driver names the tile dropped on where it is after the drop: swapped into the other
                    // slot.
                    std::string target = now[static_cast<size_t>(i)].tile;
                    // Only the last part of the path is compared, as the slot differs after the
                    // swap: ".../Slot0/Tile2" and ".../Slot3/Tile2" both come down to "/Tile2".
                    std::string dropOn = answer.value("dropOn", "");
                    EXPECT_EQ(dropOn.substr(dropOn.rfind('/')), target.substr(target.rfind('/')));
                    Send({{"cmd", "tick"}, {"frames", 2}});
                    ++drags;
                    break;
                }
        }
        return drags;
    }

    fs::path dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
};

TEST_F(TextGamesFlowTest, TextSelectWrongThenRightShowsTheNextPuzzleAndGoesHome) {
    ASSERT_EQ(homesteps::StartTraining(*app, "选择填空")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("TextSelect", 60));
    EXPECT_EQ(Get("TS_GameManager", "StartPanel")["active"], true);
    Shot("textselect-start");

    Choose("Canvas", 0, 2);
    ASSERT_EQ(Click("Canvas/StartPanel/ButtonStart")["ok"], true);
    EXPECT_EQ(Get("TS_GameManager", "StartPanel")["active"], false);
    EXPECT_EQ(Text("Canvas/Title"), "汉字~七言诗句");
    // A search from position 0 that returns 0 is a test for a prefix. The total after it depends
    // on the content, so it is left out.
    EXPECT_EQ(Text("Canvas/Count").rfind("第1关/总", 0), 0u);
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textselect-chinese");

    // Kept to tell whether the puzzle has changed: it must be the same after a wrong choice and
    // different after the right one.
    std::string first = Get("TS_GameManager", "Item")["name"];
    std::string missing = Missing();
    // The wrong option has to be tried first, since the right one closes the puzzle.
    auto wrong = OptionsShowing(missing, false);
    ASSERT_FALSE(wrong.empty());
    ASSERT_EQ(Click(wrong[0])["ok"], true);
    Send({{"cmd", "tick"}, {"seconds", 1}});
    EXPECT_EQ(Get("TS_GameManager", "IsOnCilk"), true) << "a wrong choice leaves the puzzle open";
    EXPECT_EQ(Get("TS_GameManager", "Item")["name"], first);

    auto right = OptionsShowing(missing, true);
    ASSERT_FALSE(right.empty());
    ASSERT_EQ(Click(right[0])["ok"], true);
    // Checked right after the click, while the solved puzzle is still up and takes no more
    // choices.
    EXPECT_EQ(Get("TS_GameManager", "IsOnCilk"), false);
    // The index counts from 0, so 1 is the second puzzle, which the screen shows as number 2.
    ASSERT_TRUE(app->TickUntil([&] { return Get("TS_GameManager", "index") == 1; }, 5));
    EXPECT_NE(Get("TS_GameManager", "Item")["name"], first);
    EXPECT_EQ(Text("Canvas/Count").rfind("第2关/总", 0), 0u);

    // Back to the start panel, then English and arithmetic.
    ASSERT_EQ(Click("Canvas/ButtonSettings")["ok"], true);
    // The start panel does not have to be back within the click's two frames, so it is waited for
    // before choosing again.
    ASSERT_TRUE(app->TickUntil([&] { return Get("TS_GameManager", "StartPanel")["active"] == true; }, 20));
    Choose("Canvas", 1, 1);
    ASSERT_EQ(Click("Canvas/StartPanel/ButtonStart")["ok"], true);
    EXPECT_EQ(Text("Canvas/Provenance"), "原文：" + Get("TS_GameManager", "Item")["name"].get<std::string>());
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textselect-english");

    ASSERT_EQ(Click("Canvas/ButtonSettings")["ok"], true);
    ASSERT_TRUE(app->TickUntil([&] { return Get("TS_GameManager", "StartPanel")["active"] == true; }, 20));
    Choose("Canvas", 2, 2);
    ASSERT_EQ(Click("Canvas/StartPanel/ButtonStart")["ok"], true);
    // Arithmetic puzzles have no total, so the whole text is known and can be compared in full.
    EXPECT_EQ(Text("Canvas/Count"), "第1关/无限关");
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textselect-arithmetic");

    ASSERT_EQ(Click("Canvas/ButtonHome")["ok"], true);
    EXPECT_TRUE(app->WaitForScene("HomePage", 60));
}

TEST_F(TextGamesFlowTest, TextLineSolvedByDragsShowsTheNextPuzzleAndGoesHome) {
    ASSERT_EQ(homesteps::StartOther(*app, "OpenTextLine")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("TextLine", 60));
    EXPECT_EQ(Get("TL_GameManager", "StartPanel")["active"], true);
    Shot("textline-start");

    // English words of four letters: the letters are ASCII, one byte per tile.
    Choose("TextLineCanvas", 1, 0);
    ASSERT_EQ(Click("TextLineCanvas/StartPanel/ButtonStart")["ok"], true);
    EXPECT_EQ(Text("TextLineCanvas/Title"), "英文~四个字母");
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textline-english");
    // The item's name is the finished word, and so also the goal for the drags.
    std::string first = Get("TL_GameManager", "Item")["name"];
    // SolveByDrags takes one byte per tile, so the length in bytes must equal the four slots.
    ASSERT_EQ(first.size(), 4u);
    // Above 0 rules out both an unreadable grid and one that came up already solved, so at least
    // one drag has been tried.
    EXPECT_GT(SolveByDrags("TextLineCanvas/Grid0", 4, first), 0);
    EXPECT_EQ(Get("TL_GameManager", "IsChange"), false) << "solved: dragging waits";
    // Dragging is blocked after the solution and must be possible again once the second puzzle is
    // up.
    ASSERT_TRUE(app->TickUntil([&] { return Get("TL_GameManager", "index") == 1; }, 5));
    EXPECT_EQ(Get("TL_GameManager", "IsChange"), true);
    EXPECT_NE(Get("TL_GameManager", "Item")["name"], first);
    EXPECT_EQ(Text("TextLineCanvas/Count").rfind("第2关/总", 0), 0u);

    ASSERT_EQ(Click("TextLineCanvas/ButtonSettings")["ok"], true);
    ASSERT_TRUE(app->TickUntil([&] { return Get("TL_GameManager", "StartPanel")["active"] == true; }, 20));
    // The Chinese set is opened but not solved: its characters take several bytes each, which the
    // byte-by-byte drag helper cannot match.
    Choose("TextLineCanvas", 0, 2);
    ASSERT_EQ(Click("TextLineCanvas/StartPanel/ButtonStart")["ok"], true);
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textline-chinese");

    ASSERT_EQ(Click("TextLineCanvas/ButtonSettings")["ok"], true);
    ASSERT_TRUE(app->TickUntil([&] { return Get("TL_GameManager", "StartPanel")["active"] == true; }, 20));
    Choose("TextLineCanvas", 2, 1);
    ASSERT_EQ(Click("TextLineCanvas/StartPanel/ButtonStart")["ok"], true);
    EXPECT_EQ(Text("TextLineCanvas/Count"), "第1关/无限关");
    // Only the fixed start of the hint is checked, as the rest belongs to the puzzle.
    EXPECT_EQ(Text("TextLineCanvas/Provenance").rfind("计算提示：", 0), 0u);
    Send({{"cmd", "tick"}, {"frames", 4}});
    Shot("textline-arithmetic");

    ASSERT_EQ(Click("TextLineCanvas/ButtonHome")["ok"], true);
    EXPECT_TRUE(app->WaitForScene("HomePage", 60));
}

}  // namespace
