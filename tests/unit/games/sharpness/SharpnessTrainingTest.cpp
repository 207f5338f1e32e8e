// The sharpness training as published: the scene loads from its package's archive, and the cycle of the
// flashed small picture and the following large one is watched frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Navigation.h"
#include "games/sharpness/SH_GameManager.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// Time is counted in frames of a sixtieth of a second, so 120 frames are two seconds and a whole
// cycle of two plus three seconds is 300.
constexpr float kFrame = 1.0f / 60;

// Each test calls Load first, then usually Start, and after that either steps frames through
// Changes or calls the manager directly. The manager and picture pointers are null until Load
// fills them, and they own nothing. Preferences, random seed, navigator and log are global, so
// SetUp puts them in a known state and TearDown undoes what would outlast the fixture.
class SharpnessTrainingTest : public ::testing::Test {
  protected:
    // Setting a null store leaves no stored skin behind. The fixed seed makes the draws
    // repeatable, which the check that both sides come up within four cycles relies on. Taking the
    // log here throws away earlier lines, so later counts start from this test.
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        Application::SeedRandom(23);
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
        Log::TakeRecent();
    }
    // The navigator's lambda holds this fixture's address, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override {
        Navigation::SetNavigator({});
        PlayerPrefs::SetStore(nullptr);
    }

    void Load() {
        ASSERT_NE(scene.Load(rt, SH_GameManager::kSceneName), nullptr);
        rt.Step(kFrame);  // starts its components
        gm = FindObjectOfType<SH_GameManager>();
        ASSERT_NE(gm, nullptr);
        ASSERT_TRUE(gm->ST_item);
        item = dynamic_cast<RectTransform*>(gm->ST_item->transform());
        ASSERT_NE(item, nullptr);
    }
    // The skin is selected before the press because the press is what reads and stores it. The
    // button must be visible, so a test can call this again only while the start panel is still
    // up.
    void Start(int skin) {
        gm->DropdownSkin->SetValue(skin);
        GameObject* start = rt.scenes().FindByPath("Canvas/StartPanel/ButtonStart");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->activeInHierarchy());
        start->GetComponent<Button>()->Press();
    }
    bool Shown(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        return o && o->activeInHierarchy();
    }
    // The play area's extent, from the scene's reference points as the game reads them.
    Vector2 Area() const {
        // Point 0 is the corner shared by both differences: the width is its x less that of point
        // 3, the height its y less that of point 1. Moving one of these points in the scene
        // changes every band checked below.
        auto at = [&](size_t i) {
            return dynamic_cast<RectTransform*>(gm->Pos[i]->transform())->canvasPosition();
        };
        return {at(0).x - at(3).x, at(0).y - at(1).y};
    }
    float Side() const { return item->GetCanvasRect().width; }
    Vector2 Centre() const { return item->canvasPosition(); }

    // What one frame showed: the picture's side, centre and texture.
    struct Shot {
        float side;
        Vector2 centre;
        const Texture2D* picture;
    };
    Shot Look() const { return {Side(), Centre(), gm->ST_item->sprite.get()}; }
    // Frames (counted from the start) on which the picture changed size or place.
    std::vector<int> Changes(int frames, std::vector<Shot>* shots = nullptr) {
        std::vector<int> at;
        Shot last = Look();
        for (int f = 1; f <= frames; ++f) {
            rt.Step(kFrame);
            Shot now = Look();
            if (now.side != last.side || now.centre.x != last.centre.x || now.centre.y != last.centre.y) {
                at.push_back(f);
                if (shots) shots->push_back(now);
            }
            last = now;
        }
        return at;
    }
    // Taking the log empties it, so each call returns the lines written since the last taking, and
    // other lines taken along with them are dropped. Calling it and ignoring the result is
    // therefore a way to reset the count.
    static std::vector<std::string> PlacementLines() {
        std::vector<std::string> out;
        for (auto& line : Log::TakeRecent())
            if (line.text.find(" position.x : ") != std::string::npos) out.push_back(line.text);
        return out;
    }

    // Members are destroyed in reverse order, so the scene goes before the runtime it was loaded
    // into.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    gamestest::PublishedScene scene;
    SH_GameManager* gm = nullptr;
    RectTransform* item = nullptr;
    std::vector<std::string> moves;
};

// A preference that was never stored and a stored 0 both show the first skin; only the key's
// presence tells them apart, which is why it is checked at the end of each round.
TEST_F(SharpnessTrainingTest, TheDropdownListsTheSkinsAndSelectsTheStoredOne) {
    struct Case {
        const char* name;
        int stored;  // -1: never stored
        int shown;
    };
    for (Case c :
         {Case{"none stored", -1, 0}, Case{"first", 0, 0}, Case{"second", 1, 1}, Case{"third", 2, 2}}) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::SetStore(nullptr);
        if (c.stored >= 0) PlayerPrefs::SetInt("SH_DropdownSkin", c.stored);
        Load();
        ASSERT_GE(gm->SkinManagerConfig.size(), 3u);
        ASSERT_EQ(gm->DropdownSkin->options.size(), gm->SkinManagerConfig.size());
        for (size_t i = 0; i < gm->SkinManagerConfig.size(); ++i)
            EXPECT_EQ(gm->DropdownSkin->options[i].text, gm->SkinManagerConfig[i].Name);
        EXPECT_EQ(gm->DropdownSkin->value, c.shown);
        EXPECT_EQ(gm->DropdownSkin->captionText->text,
                  gm->SkinManagerConfig[static_cast<size_t>(c.shown)].Name);

        // Before a start nothing moves and nothing is stored.
        EXPECT_TRUE(Shown("Canvas/StartPanel"));
        EXPECT_FALSE(gm->ST_item->gameObject()->activeSelf());
        // Six seconds is longer than the five of a full cycle, so a cycle running before the start
        // would show up here.
        EXPECT_TRUE(Changes(6 * 60).empty());
        EXPECT_EQ(PlayerPrefs::HasKey("SH_DropdownSkin"), c.stored >= 0);
    }
}

TEST_F(SharpnessTrainingTest, StartingStoresTheSkinHidesThePanelAndFlashesOneOfItsPictures) {
    Load();
    Start(2);
    EXPECT_EQ(PlayerPrefs::GetInt("SH_DropdownSkin", -1), 2);
    EXPECT_FALSE(Shown("Canvas/StartPanel"));
    EXPECT_TRUE(Shown("Canvas/PlayArea/ST_item"));
    // No frame has been stepped since the press, so the first small picture must be placed by the
    // press itself and not by the next update.
    EXPECT_EQ(Side(), SH_GameManager::kSmallSize);
    const auto& pictures = gm->SkinManagerConfig[2].SkinList;
    EXPECT_EQ(gm->SkinPictures(), pictures);
    EXPECT_EQ(gm->ST_item->sprite, pictures[static_cast<size_t>(gm->_range)]);
}

TEST_F(SharpnessTrainingTest, OneCycleIsTwoSecondsSmallThenThreeLargeOnTheOtherSideWithTheSamePicture) {
    Load();
    Start(1);
    Vector2 area = Area();
    // The first small picture is already there before any frame is counted, so its look is put in
    // by hand. That leaves small pictures at even indices and large ones at odd indices.
    std::vector<Shot> shots{Look()};
    // The 1200 frames include the last change, which falls exactly on frame 1200. With the look
    // from the start this gives nine shots: four full pairs and the small picture of a fifth
    // cycle.
    std::vector<int> at = Changes(20 * 60, &shots);
    // Four cycles at 60 frames a second: large after 120 frames, the next small one 180 frames later.
    EXPECT_EQ(at, (std::vector<int>{120, 300, 420, 600, 720, 900, 1020, 1200}));
    std::vector<std::string> lines = PlacementLines();
    ASSERT_EQ(lines.size(), 5u) << "one placement line per small picture";
    bool left = false, right = false;
    // The index walks over shots in pairs, 0, 2, 4 and 6, so half of it is the cycle number and
    // also the index of its log line. The unpaired ninth shot is left out.
    for (size_t cycle = 0; cycle + 1 < shots.size(); cycle += 2) {
        SCOPED_TRACE(cycle / 2);
        const Shot& small = shots[cycle];
        const Shot& large = shots[cycle + 1];
        EXPECT_EQ(small.side, SH_GameManager::kSmallSize);
        EXPECT_EQ(large.side, SH_GameManager::kLargeSize);
        EXPECT_EQ(small.picture, large.picture);
        bool onLeft = small.centre.x <= 0.3f * area.x;
        bool onRight = small.centre.x >= 0.7f * area.x;
        // Exactly one side must match. In an area 1000 wide, a centre at 250 is left and one at
        // 750 is right, while one at 500 is neither and fails.
        ASSERT_TRUE(onLeft != onRight) << small.centre.x;
        left |= onLeft;
        right |= onRight;
        if (onLeft) {
            EXPECT_GE(large.centre.x, 0.3f * area.x);
        } else {
            EXPECT_LE(large.centre.x, 0.7f * area.x);
        }
        // The log names the side and the small picture's place.
        int from = -1;
        float x = 0, y = 0;
        // The result counts the three numbers converted. The text after the last number does not
        // affect that count, so the rectangle is checked separately below.
        ASSERT_EQ(std::sscanf(lines[cycle / 2].c_str(), "%d position.x : %f position.y : %f RECT : ", &from,
                              &x, &y),
                  3)
            << lines[cycle / 2];
        EXPECT_EQ(from, onLeft ? 2 : 3);
        EXPECT_NEAR(x, small.centre.x, 1e-3f);
        EXPECT_NEAR(y, small.centre.y, 1e-3f);
    }
    EXPECT_TRUE(left && right) << "both sides come up over four cycles";
    char rect[96];
    // For an area 700 wide the line must contain width:620.00. The casts only make explicit the
    // double that the format expects.
    std::snprintf(rect, sizeof rect, "RECT : (x:80.00, y:80.00, width:%.2f, height:%.2f)",
                  static_cast<double>(area.x - 80), static_cast<double>(area.y - 80));
    EXPECT_NE(lines[0].find(rect), std::string::npos) << lines[0];
}

// The placement functions are called directly, without the cycle, so thousands of draws cost no
// frames. For an extent of 1000 and a side of 100, side 2 keeps the small centre within 100 to 300
// and the large one within 300 to 900; side 3 mirrors this.
TEST_F(SharpnessTrainingTest, TheBandsOfEachSideHoldOverManyDraws) {
    Load();
    Start(0);
    Vector2 area = Area();
    // The bounds of the picture's centre along the band's axis, for an area extent `e` on that axis and
    // the picture's side `s`: a band of three tenths for the small picture, the other seven for the large.
    struct Bounds {
        float lo, hi;
    };
    struct Case {
        int from;
        bool vertical;
        Bounds (*small)(float e, float s);
        Bounds (*large)(float e, float s);
    };
    const Case cases[] = {
        {2, false,
         [](float e, float s) {
             return Bounds{s, 0.3f * e};
         },
         [](float e, float s) {
             return Bounds{0.3f * e, e - s};
         }},
        {3, false,
         [](float e, float s) {
             return Bounds{0.7f * e, e - s};
         },
         [](float e, float s) {
             return Bounds{s, 0.7f * e};
         }},
        // Upwards the small picture's band reaches the area's top edge itself.
        {0, true,
         [](float e, float) {
             return Bounds{0.7f * e, e};
         },
         [](float e, float s) {
             return Bounds{s, 0.7f * e};
         }},
        {1, true,
         [](float e, float s) {
             return Bounds{s, 0.3f * e};
         },
         [](float e, float s) {
             return Bounds{0.3f * e, e - s};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        float extent = c.vertical ? area.y : area.x, room = c.vertical ? area.x : area.y;
        for (int draw = 0; draw < 500; ++draw) {
            for (bool large : {false, true}) {
                float size = large ? SH_GameManager::kLargeSize : SH_GameManager::kSmallSize;
                // The placement functions are given only the side number, so the picture must have
                // its size before the draw for these bounds to apply.
                gm->SetImageSize(size);
                Vector3 p = large ? gm->StartInitXUN(c.from) : gm->StartInitZHA(c.from);
                Bounds b = large ? c.large(extent, size) : c.small(extent, size);
                // For the vertical sides the band runs along y and the free axis is x; for the
                // horizontal ones it is the other way round. Across the band the centre stays one
                // full side away from both edges.
                float along = c.vertical ? p.y : p.x, across = c.vertical ? p.x : p.y;
                ASSERT_GE(along, b.lo - 1e-3f) << large;
                ASSERT_LE(along, b.hi + 1e-3f) << large;
                ASSERT_GE(across, size - 1e-3f) << large;
                ASSERT_LE(across, room - size + 1e-3f) << large;
                ASSERT_EQ(p.z, 0);
            }
        }
    }
    // Side numbers outside 0 to 3 give the zero vector instead of a draw.
    for (int from : {-1, 4, 99}) {
        Vector3 p = gm->StartInitZHA(from);
        EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
        p = gm->StartInitXUN(from);
        EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
    }
}

TEST_F(SharpnessTrainingTest, ASecondStartRunsASecondCycle) {
    Load();
    Start(0);
    Changes(60);
    // This drops the line of the first small picture, so the count at the end covers only what
    // follows the second start.
    PlacementLines();
    gm->StartGame();  // one second into the first cycle
    EXPECT_EQ(Side(), SH_GameManager::kSmallSize);
    // One frame short of ten seconds leaves out the second cycle's next small picture, due at
    // exactly 10 s. At 2, 5 and 7 s the picture already has the right size from the other cycle,
    // so those changes are seen by its new place alone.
    std::vector<int> at = Changes(10 * 60 - 1);
    // The first cycle resizes at 1, 4, 6, 9 s from here, the second at 2, 5, 7 s (and both at their starts).
    EXPECT_EQ(at, (std::vector<int>{60, 120, 240, 300, 360, 420, 540}));
    // They come from the second start at 0 s, the first cycle at 4 s, the second at 5 s and the
    // first again at 9 s.
    EXPECT_EQ(PlacementLines().size(), 4u) << "two small pictures every five seconds";
}

TEST_F(SharpnessTrainingTest, LeavingGoesHomeAndReloadingLoadsTheSceneDirectly) {
    Load();
    Start(0);
    gm->BackNative();
    EXPECT_EQ(moves, (std::vector<std::string>{"HomePage"}));
    bool logged = false;
    // This also empties the log, so the search after the reload cannot match a line written while
    // leaving.
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Warning && line.text == "本次训练结束";
    EXPECT_TRUE(logged);

    gm->LoadScene();
    bool reloading = false;
    for (auto& line : Log::TakeRecent())
        reloading |= line.text.find("LoadSceneAsync") != std::string::npos &&
                     line.text.find("SharpnessTraining") != std::string::npos;
    EXPECT_TRUE(reloading);
    EXPECT_EQ(moves.size(), 1u) << "the reload does not go through the update driver";
}

TEST_F(SharpnessTrainingTest, ASkinWithoutPicturesOrAConfigWithoutSoundsStartsSafely) {
    Load();
    gm->SoundList.clear();
    // The list is emptied after loading but before the press, so the start itself meets a skin
    // with nothing to show. The choice is stored all the same, and the panel stays up, which lets
    // the second Start press the button again.
    gm->SkinManagerConfig[1].SkinList.clear();
    Start(1);
    EXPECT_EQ(PlayerPrefs::GetInt("SH_DropdownSkin", -1), 1);
    EXPECT_TRUE(Changes(6 * 60).empty());
    EXPECT_FALSE(gm->ST_item->gameObject()->activeSelf());
    Start(0);
    EXPECT_EQ(Side(), SH_GameManager::kSmallSize);
    // Within six seconds there is the large picture at 2 s and the next small one at 5 s; the
    // following large one would come at 7 s.
    EXPECT_EQ(Changes(6 * 60).size(), 2u);
}

}  // namespace
