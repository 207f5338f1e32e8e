// The fill-in-the-blank game as published: the scene loads from its package's archive and is played by
// stepping the frame loop and pressing its buttons.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Navigation.h"
#include "games/textselect/TS_GameManager.h"
#include "games/textselect/TS_Item.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/text/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// Plays the published scene through its own controls and checks what the manager, the labels and
// the preferences hold afterwards. A test calls Load, which brings the scene in and finds the
// manager, then Start, which picks skin and difficulty and presses the start button. Tiles and
// Options read the live rows, and Choose followed by Steps lets an answer take effect. The start
// flag, preference store, navigator, log and volume are shared by the whole process, so the
// fixture resets them around each test.
constexpr float kFrame = 1.0f / 60;

class TextSelectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        // A loaded scene waits at the start panel when this is true and starts at once when it is
        // false. It is static, so a value left by another test would change what Load shows.
        TS_GameManager::_isMain = true;
        // A fixed seed makes the draws from this generator repeat from run to run, so a failing
        // puzzle can be reproduced.
        Application::SeedRandom(11);
        // Records the package name instead of leaving the scene. The lambda holds a pointer to
        // this fixture, so TearDown has to replace it before the fixture is gone.
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
        // Drops lines logged earlier, so that LoggedReload judges only what this test caused.
        Log::TakeRecent();
    }
    void TearDown() override {
        Navigation::SetNavigator({});
        TS_GameManager::_isMain = true;
        PlayerPrefs::SetStore(nullptr);
        // The sound toggle sets the global volume to 0, which would otherwise last into later
        // tests.
        AudioListener::SetVolume(1);
    }

    // May be called again in one test to stand in for a scene reload; gm is looked up anew because
    // it must point into the scene loaded last. A failed assertion leaves only this method, not
    // the calling test.
    void Load() {
        ASSERT_NE(scene.Load(rt, "TextSelect"), nullptr);
        rt.Step(kFrame);  // starts its components
        gm = FindObjectOfType<TS_GameManager>();
        ASSERT_NE(gm, nullptr);
    }
    // Skin 0 is Chinese, 1 English and 2 arithmetic; diff runs from 0 to 2. Needs Load first, and
    // the start panel must be showing because Press refuses a hidden button.
    void Start(int skin, int diff) {
        Find("Canvas/StartPanel/Dropdown_Word")->GetComponent<Dropdown>()->SetValue(skin);
        Find("Canvas/StartPanel/Dropdown_Level")->GetComponent<Dropdown>()->SetValue(diff);
        Press("Canvas/StartPanel/ButtonStart");
        rt.Step(kFrame);
    }
    // A missing path is recorded as a failure but still returns null, which is why Press checks
    // the pointer again before using it.
    GameObject* Find(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    void Press(const std::string& path) {
        GameObject* o = Find(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        o->GetComponent<Button>()->Press();
    }
    void Steps(double seconds) {
        // The added half rounds to the nearest frame count. 1.5 s divided by the float frame time
        // comes out just under 90, and truncating that alone would run 89 frames.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i)
            rt.Step(kFrame);
    }
    std::string Text(const std::string& path) { return Find(path)->GetComponent<platform::Text>()->text; }
    // Looks the object up directly instead of through Find, so an absent object simply counts as
    // not shown and records no failure.
    bool Shown(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        return o && o->activeInHierarchy();
    }

    // The shown tiles in layout order: their characters and whether each is blanked.
    struct Tile {
        std::string text;
        bool blank;
    };
    std::vector<Tile> Tiles() {
        std::vector<Tile> out;
        GameObject* row = gm->GridObjs[0].Get();
        for (size_t i = 0; i < row->childCount(); ++i) {
            GameObject* tile = row->GetChild(i);
            // The row may hold inactive tiles beside those in use; counting them would break the
            // comparison with the length of the text.
            if (!tile->activeSelf()) continue;
            auto* label = tile->GetChild(0)->GetChild(0)->GetComponent<platform::Text>();
            // A blanked tile keeps its character and only has its label disabled, so the tests can
            // read the hidden answer from the tile itself.
            out.push_back({label->text, !label->enabled()});
        }
        return out;
    }
    std::vector<GameObject*> Options() {
        std::vector<GameObject*> out;
        GameObject* list = gm->GridObjs[1].Get();
        for (size_t i = 0; i < list->childCount(); ++i)
            if (list->GetChild(i)->activeSelf()) out.push_back(list->GetChild(i));
        return out;
    }
    static std::string OptionText(GameObject* o) {
        // Child 0 holds the letter of the option, such as "A:", and child 1 the answer text.
        return o->GetChild(1)->GetComponent<platform::Text>()->text;
    }
    // Returns the first shown option whose flag matches, or null if there is none; with false that
    // is the first of possibly several wrong ones.
    GameObject* Option(bool right) {
        for (GameObject* o : Options())
            if (o->GetComponent<TS_Item>()->IsAsner == right) return o;
        return nullptr;
    }
    void Choose(GameObject* option) { option->GetComponent<Button>()->Press(); }
    bool LoggedReload() {
        bool found = false;
        // Both words must stand in the same line. Taking the log also empties it, so a second call
        // sees only lines written since the first.
        for (auto& line : Log::TakeRecent())
            found |= line.text.find("LoadSceneAsync") != std::string::npos &&
                     line.text.find("TextSelect") != std::string::npos;
        return found;
    }

    // Declared before the scene, so it is built first and destroyed after the scene that was
    // loaded into it.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    gamestest::PublishedScene scene;
    TS_GameManager* gm = nullptr;
    std::vector<std::string> moves;
};

TEST_F(TextSelectTest, ThePoolsHoldTheirCharacters) {
    std::u16string hanzi = Utf16::FromUtf8(TS_GameManager::HanZi);
    EXPECT_EQ(hanzi.size(), 2304u);
    // A set as large as the string means that no character occurs twice.
    EXPECT_EQ(std::set<char16_t>(hanzi.begin(), hanzi.end()).size(), 2304u);
    for (char16_t c : hanzi)
        EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FA5);
    // rfind limited to position 0 can match only at the start, so a result of 0 means the pool
    // begins with this text.
    EXPECT_EQ(TS_GameManager::HanZi.rfind("玉正扑扒功扔去甘古节本术可丙左厉右石布龙平灭轧东卡北", 0), 0u);
    const std::string end = "翻警攀蹲颤瓣爆疆";
    EXPECT_EQ(TS_GameManager::HanZi.substr(TS_GameManager::HanZi.size() - end.size()), end);
    EXPECT_EQ(TS_GameManager::ZiMu, "qwertyuiopasdfghjklzxcvbnm");
    EXPECT_EQ(Utf16::Length(TS_GameManager::ShuZi), 14u);
}

TEST_F(TextSelectTest, TheStartPanelWaitsOnFirstEntryAndStartingStoresTheChoice) {
    // Stored before Load, because the dropdowns are expected to show these values as soon as the
    // scene has started.
    PlayerPrefs::SetInt("TextSelectSkinsDropdown", 1);
    PlayerPrefs::SetInt("TextSelectDifficultyDropdown", 2);
    Load();
    EXPECT_TRUE(Shown("Canvas/StartPanel"));
    EXPECT_FALSE(gm->IsOnCilk);
    EXPECT_EQ(gm->Dropdown_Word->value, 1);
    EXPECT_EQ(gm->Dropdown_Level->value, 2);

    Start(0, 1);
    EXPECT_FALSE(Shown("Canvas/StartPanel"));
    EXPECT_EQ(PlayerPrefs::GetInt("TextSelectSkinsDropdown", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("TextSelectDifficultyDropdown", -1), 1);
    EXPECT_EQ(Text("Canvas/Title"), "汉字~五言诗句");
    EXPECT_EQ(Text("Canvas/Count"), "第1关/总" + std::to_string(gm->Difficulty()->item.size()) + "关");
    EXPECT_EQ(Text("Canvas/Connet"), "解释：" + gm->Item.connet);
    EXPECT_EQ(Text("Canvas/Provenance"), "出处：" + gm->Item.provenance);
    EXPECT_TRUE(gm->IsOnCilk);
    auto* grid = gm->GridObjs[0]->GetComponent<GridLayoutGroup>();
    EXPECT_EQ(grid->cellSize.x, 100);
    EXPECT_EQ(grid->constraintCount, 1);
}

TEST_F(TextSelectTest, BlanksAndOptionsFollowTheDifficulty) {
    Load();
    Start(0, 0);
    struct Case {
        int diff;
        size_t options;
        float tile;
    };
    for (Case c : {Case{0, 2, 120}, Case{1, 3, 100}, Case{2, 4, 80}}) {
        SCOPED_TRACE(c.diff);
        // Start runs only once here, so the difficulty and the number of options are set on the
        // live manager by hand and must be changed together before TextSet is called.
        gm->diff = c.diff;
        gm->SeceteCount = static_cast<int>(c.options);
        std::set<int> firstBlanks;
        for (const auto& item : gm->Difficulty()->item) {
            // Blanks are drawn at random. With 30 items, eight rounds give 240 draws per
            // difficulty, enough for each position to turn up in firstBlanks.
            for (int round = 0; round < 8; ++round) {
                gm->TextSet(item.name);
                std::vector<Tile> tiles = Tiles();
                std::u16string units = Utf16::FromUtf8(item.name);
                ASSERT_EQ(tiles.size(), units.size()) << item.name;
                std::string spelled, missing;
                std::vector<int> blanks;
                for (size_t i = 0; i < tiles.size(); ++i) {
                    spelled += tiles[i].text;
                    if (tiles[i].blank) {
                        blanks.push_back(static_cast<int>(i));
                        // Joins two blanks with two spaces, the form the options use: blanks
                        // holding 春 and 花 give "春  花".
                        missing += (missing.empty() ? "" : "  ") + tiles[i].text;
                    }
                }
                EXPECT_EQ(spelled, item.name) << "the tiles keep the text in order";
                if (c.diff == 2) {
                    ASSERT_EQ(blanks.size(), 2u) << item.name;
                    // In a seven-character text one blank falls on positions 0 to 3 and the other
                    // on 4 to 6.
                    EXPECT_LT(blanks[0], 4);
                    EXPECT_GE(blanks[1], 4);
                } else {
                    ASSERT_EQ(blanks.size(), 1u) << item.name;
                }
                firstBlanks.insert(blanks[0]);

                std::vector<GameObject*> options = Options();
                ASSERT_EQ(options.size(), c.options);
                int rights = 0;
                for (size_t i = 0; i < options.size(); ++i) {
                    EXPECT_EQ(options[i]->GetChild(0)->GetComponent<platform::Text>()->text,
                              std::string(1, static_cast<char>('A' + i)) + ":");
                    std::u16string shown = Utf16::FromUtf8(OptionText(options[i]));
                    if (options[i]->GetComponent<TS_Item>()->IsAsner) {
                        ++rights;
                        EXPECT_EQ(OptionText(options[i]), missing) << "the right option in text order";
                    } else if (c.diff == 2) {
                        // One character, two spaces and one character make four UTF-16 units, so a
                        // wrong option has the same shape as the right one.
                        ASSERT_EQ(shown.size(), 4u);
                        EXPECT_EQ(shown.substr(1, 2), u"  ");
                        EXPECT_NE(TS_GameManager::HanZi.find(Utf16::ToUtf8(shown.substr(0, 1))),
                                  std::string::npos);
                    } else {
                        ASSERT_EQ(shown.size(), 1u);
                        EXPECT_NE(TS_GameManager::HanZi.find(Utf16::ToUtf8(shown)), std::string::npos);
                    }
                }
                EXPECT_EQ(rights, 1);
            }
        }
        // Difficulty 1 has five characters to blank. Difficulty 0 has four, and at difficulty 2
        // the first blank stays within the first four.
        EXPECT_EQ(firstBlanks.size(), c.diff == 1 ? 5u : 4u) << "every position of a short text is blanked";
    }
}

TEST_F(TextSelectTest, AWrongChoiceChangesNothingAndARightOneMovesOnOnceAfterTheClip) {
    Load();
    Start(0, 0);
    std::string first = gm->Item.name;
    ASSERT_NE(Option(false), nullptr);
    for (int i = 0; i < 3; ++i) {
        Choose(Option(false));
        // Two seconds is longer than the 1.5 s in which a right answer moves on, so an advance
        // after a wrong choice would show here.
        Steps(2);
        EXPECT_TRUE(gm->IsOnCilk);
        EXPECT_EQ(gm->Item.name, first);
        EXPECT_EQ(gm->index, 0);
    }
    GameObject* right = Option(true);
    Choose(right);
    EXPECT_FALSE(gm->IsOnCilk);
    for (auto& tile : Tiles())
        EXPECT_FALSE(tile.blank) << "the blank is filled in";
    Choose(right);  // not taken while the sound plays
    Choose(Option(false));
    Steps(0.5);
    EXPECT_EQ(gm->index, 0);
    Steps(1.0);  // the right-answer clips are shorter than 1.5 s
    // The right option was pressed twice, yet the index went up by one: the second press was
    // ignored while input was locked.
    EXPECT_EQ(gm->index, 1);
    EXPECT_TRUE(gm->IsOnCilk);
    EXPECT_EQ(gm->Item.name, gm->Difficulty()->item[1].name);
    EXPECT_EQ(Text("Canvas/Count"), "第2关/总" + std::to_string(gm->Difficulty()->item.size()) + "关");
}

TEST_F(TextSelectTest, EnglishShowsTheTranslationAndTheWordAsItsOwnSource) {
    Load();
    Start(1, 2);
    EXPECT_EQ(Text("Canvas/Title"), "英文~七个字母");
    EXPECT_EQ(Text("Canvas/Connet"), "翻译：" + gm->Item.connet);
    EXPECT_EQ(Text("Canvas/Provenance"), "原文：" + gm->Item.name);
    for (GameObject* o : Options()) {
        if (o->GetComponent<TS_Item>()->IsAsner) continue;
        std::string shown = OptionText(o);
        // The letters are ASCII, so bytes equal characters: letters at 0 and 3 with two spaces
        // between them.
        ASSERT_EQ(shown.size(), 4u);
        EXPECT_NE(TS_GameManager::ZiMu.find(shown[0]), std::string::npos);
        EXPECT_NE(TS_GameManager::ZiMu.find(shown[3]), std::string::npos);
    }
}

TEST_F(TextSelectTest, ArithmeticCountsWithoutEndAndHidesTheHint) {
    Load();
    Start(2, 2);
    EXPECT_EQ(Text("Canvas/Title"), "算术~百以内加减乘除");
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(Text("Canvas/Count"), "第" + std::to_string(n) + "关/无限关");
        EXPECT_EQ(Text("Canvas/Connet"), "计算范围：百以内加减乘除。");
        EXPECT_EQ(Text("Canvas/Provenance"), "");
        EXPECT_EQ(Options().size(), 4u);
        Choose(Option(true));
        Steps(1.5);
    }
}

// Sums draw their wrong options from ten digits, so one would often read exactly like the right answer and
// be judged wrong when chosen.
TEST_F(TextSelectTest, NoWrongOptionReadsLikeTheRightOne) {
    Load();
    Start(2, 0);
    // A wrong option equal to the right one would turn up only by chance, so many puzzles are
    // played through.
    for (int n = 0; n < 60; ++n) {
        std::string right = OptionText(Option(true));
        for (GameObject* o : Options()) {
            if (o->GetComponent<TS_Item>()->IsAsner) continue;
            EXPECT_NE(OptionText(o), right) << "puzzle " << n;
        }
        Choose(Option(true));
        Steps(1.5);
    }
}

TEST_F(TextSelectTest, TheSceneReloadsAfterTheLastItem) {
    Load();
    Start(1, 0);
    size_t total = gm->Difficulty()->item.size();
    // Solves all items but the last: with 30 items the loop runs 29 times and leaves number 30 on
    // screen.
    for (size_t i = 0; i + 1 < total; ++i) {
        Choose(Option(true));
        Steps(1.5);
    }
    EXPECT_EQ(Text("Canvas/Count"), "第" + std::to_string(total) + "关/总" + std::to_string(total) + "关");
    EXPECT_FALSE(LoggedReload());
    Choose(Option(true));
    Steps(1.5);
    // The reload asks the package system for the game's own package, which this test has not set up.
    EXPECT_TRUE(LoggedReload());
    EXPECT_TRUE(TS_GameManager::_isMain) << "the start flag keeps its value";
}

TEST_F(TextSelectTest, AReloadWithFalseStartsAtOnceWithTheStoredChoice) {
    Load();
    Start(2, 0);
    // Sets the static flag that the next Load reads; skin and difficulty then come from the
    // preferences stored by Start.
    gm->MainScene(false);
    EXPECT_FALSE(TS_GameManager::_isMain);
    Load();  // the reload itself asks the package system; load it the same way
    EXPECT_FALSE(Shown("Canvas/StartPanel"));
    EXPECT_EQ(gm->skin, 2);
    EXPECT_EQ(gm->diff, 0);
    EXPECT_EQ(Text("Canvas/Connet"), "计算范围：十以内加减。");
    EXPECT_TRUE(gm->IsOnCilk);

    // Set directly on the component, because the start panel is hidden now.
    Find("Canvas/StartPanel/ToggleSound")->GetComponent<Toggle>()->SetIsOn(false);
    EXPECT_EQ(AudioListener::Volume(), 0);
    moves.clear();
    Press("Canvas/ButtonHome");
    EXPECT_EQ(moves, std::vector<std::string>{"HomePage"});
}

}  // namespace
