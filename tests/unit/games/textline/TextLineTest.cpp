// The put-in-order game as published: the scene loads from its package's archive and is played by
// stepping the frame loop and dragging tiles with a finger through the event system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Navigation.h"
#include "games/textline/TL_ChangeEquip.h"
#include "games/textline/TL_GameManager.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/object/Objects.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/text/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60;
// A drag is followed by its finger number, so the same one is used from the press to the release.
constexpr int kFinger = 3;

// Tests load the scene, press start with a skin and a difficulty, then move tiles with simulated
// finger drags and read the result back from the labels in slot order. Drags go through the event
// system, so hit testing and drop handling take part as in play. Much of the state involved is
// static and outlives a scene, so it is reset on both sides of a test.
class TextLineTest : public ::testing::Test {
  protected:
    // The flag that chooses between the start panel and an immediate start is static, so a test
    // that cleared it would otherwise change the next one. The screen size is fixed because drag
    // positions are converted from canvas to screen units.
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        TL_GameManager::_isMain = true;
        Application::SeedRandom(5);
        Screen::SetCurrentSize(750, 1624, false);
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
        Log::TakeRecent();
    }
    // The tests change the volume through the sound toggle and the game turns multi-touch off
    // while it lives, so both are put back along with the navigator, whose lambda holds this
    // fixture's address.
    void TearDown() override {
        Navigation::SetNavigator({});
        TL_GameManager::_isMain = true;
        PlayerPrefs::SetStore(nullptr);
        AudioListener::SetVolume(1);
        Input::Reset();
        Input::multiTouchEnabled = true;
    }

    // Several tests load more than once. The manager is looked up again each time, so pointers
    // taken from an earlier load should not be used after this.
    void Load() {
        ASSERT_NE(scene.Load(rt, "TextLine"), nullptr);
        rt.Step(kFrame);  // starts its components
        gm = FindObjectOfType<TL_GameManager>();
        ASSERT_NE(gm, nullptr);
    }
    // Both choices are set before the press, which stores them and deals the first text. Skin 0 is
    // Chinese, 1 English and 2 arithmetic. Positions of tiles are meaningful only after the grid's
    // layout, so a drag must not come before the two frames at the end.
    void Start(int skin, int diff) {
        Find("TextLineCanvas/StartPanel/Dropdown_Word")->GetComponent<Dropdown>()->SetValue(skin);
        Find("TextLineCanvas/StartPanel/Dropdown_Level")->GetComponent<Dropdown>()->SetValue(diff);
        Find("TextLineCanvas/StartPanel/ButtonStart")->GetComponent<Button>()->Press();
        rt.Step(kFrame);
        rt.Step(kFrame);  // lays the grid out
    }
    GameObject* Find(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Adding a half rounds to the nearest frame, so a quotient that comes out just under a whole
    // number does not lose one: 0.2 s is 12 frames and 1.3 s is 78.
    void Steps(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i)
            rt.Step(kFrame);
    }
    std::string Text(const std::string& path) { return Find(path)->GetComponent<platform::Text>()->text; }

    // Hidden slots are skipped because the arithmetic grid serves equations of different lengths.
    // Child order is reading order, so an index here is a position in the text.
    std::vector<GameObject*> Slots() {
        std::vector<GameObject*> out;
        for (size_t i = 0; i < gm->GridObj->childCount(); ++i)
            if (gm->GridObj->GetChild(i)->activeSelf()) out.push_back(gm->GridObj->GetChild(i));
        return out;
    }
    static GameObject* TileIn(GameObject* slot) { return slot->GetChild(0); }
    // Returned by reference so that a test can also write a label and set up an exact order
    // without dragging.
    static std::string& LabelOf(GameObject* tile) {
        return tile->GetChild(0)->GetComponent<platform::Text>()->text;
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> out;
        for (GameObject* slot : Slots())
            out.push_back(LabelOf(TileIn(slot)));
        return out;
    }
    static Vector2 Centre(GameObject* o) {
        return o->GetComponent<RectTransform>()->GetCanvasRect().center();
    }

    // A finger drag in canvas units, one frame per step, as a person would.
    void Drag(Vector2 from, Vector2 to) {
        events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(from), PointerPress::Held);
        rt.Step(kFrame);
        for (int i = 1; i <= 6; ++i) {
            events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(from + (to - from) * (i / 6.0f)),
                                  PointerPress::Held);
            rt.Step(kFrame);
        }
        events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(to), PointerPress::Released);
        rt.Step(kFrame);
    }
    // Both centres are taken before the finger goes down. The target is the other tile, not its
    // slot, since only a drop on a tile swaps.
    void Swap(size_t from, size_t to) {
        std::vector<GameObject*> slots = Slots();
        Drag(Centre(TileIn(slots[from])), Centre(TileIn(slots[to])));
    }
    // Swaps tiles until they spell the text; the last swap solves it.
    void Solve() {
        std::u16string want = Utf16::FromUtf8(gm->Item.name);
        for (size_t i = 0; i < want.size(); ++i) {
            // The labels are read again on every round because the previous swap has changed them.
            std::vector<std::string> now = Labels();
            std::string c = Utf16::ToUtf8(want.substr(i, 1));
            if (now[i] == c) continue;
            for (size_t j = i + 1; j < now.size(); ++j)
                if (now[j] == c) {
                    Swap(j, i);
                    break;
                }
        }
    }
    // Taking the log empties it, so each call answers for the time since the last one.
    bool LoggedReload() {
        bool found = false;
        for (auto& line : Log::TakeRecent())
            found |= line.text.find("LoadSceneAsync") != std::string::npos &&
                     line.text.find("TextLine") != std::string::npos;
        return found;
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    // Initialised from the runtime, so it has to stay declared after it.
    EventSystem& events = EventSystem::Install(rt);
    gamestest::PublishedScene scene;
    TL_GameManager* gm = nullptr;
    std::vector<std::string> moves;
};

TEST_F(TextLineTest, TheSceneFitsItsContentAndOnlyTilesCarryTheTag) {
    Load();
    EXPECT_FALSE(Input::multiTouchEnabled) << "one finger drags while the game lives";
    EXPECT_TRUE(Find("TextLineCanvas/StartPanel")->activeSelf());
    ASSERT_EQ(gm->GridObjs.size(), 4u);
    ASSERT_NE(gm->tL_Item, nullptr);
    // The first two skins share one grid per difficulty, and each of their texts must fill its
    // grid exactly, with no slot left over. Lengths are counted in UTF-16 units because one unit
    // goes on one tile. The arithmetic grid is left out, as its equations vary in length.
    for (int skin = 0; skin < 2; ++skin)
        for (size_t d = 0; d < 3; ++d)
            for (const auto& item : gm->tL_Item->Skin[skin].Difficulty[d].item)
                EXPECT_EQ(Utf16::Length(item.name), gm->GridObjs[d]->childCount()) << item.name;
    EXPECT_GE(gm->GridObjs.back()->childCount(), 8u) << "45+54=99";
    for (auto& grid : gm->GridObjs) {
        EXPECT_FALSE(grid->CompareTag("Respawn"));
        for (size_t i = 0; i < grid->childCount(); ++i) {
            GameObject* slot = grid->GetChild(i);
            EXPECT_FALSE(slot->CompareTag("Respawn"));
            ASSERT_EQ(slot->childCount(), 1u);
            GameObject* tile = TileIn(slot);
            EXPECT_TRUE(tile->CompareTag("Respawn"));
            // A drop is delivered to whatever the finger hits. The tile has to take hits and its
            // label must not, or the label would catch the drop meant for the tile.
            EXPECT_TRUE(EventSystem::IsRaycastTarget(tile));
            EXPECT_NE(tile->GetComponent<TL_ChangeEquip>(), nullptr);
            EXPECT_NE(tile->GetComponent<CanvasGroup>(), nullptr);
            EXPECT_FALSE(EventSystem::IsRaycastTarget(tile->GetChild(0)))
                << "the label lets the drop through";
        }
    }
    // The manager gives multi-touch back when it is destroyed. The pointer to it is dead from here
    // on.
    DestroyImmediate(gm->gameObject());
    EXPECT_TRUE(Input::multiTouchEnabled);
}

TEST_F(TextLineTest, StartingStoresTheChoiceAndDealsTheTextShuffled) {
    // Stored before loading so that the dropdown has something to pick up. The start below chooses
    // 0, which shows that the press overwrites the stored value.
    PlayerPrefs::SetInt("TextLineSkinsDropdown", 1);
    Load();
    EXPECT_EQ(gm->Dropdown_Word->value, 1);
    Start(0, 2);
    EXPECT_FALSE(Find("TextLineCanvas/StartPanel")->activeSelf());
    EXPECT_EQ(PlayerPrefs::GetInt("TextLineSkinsDropdown", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("TextLineDifficultyDropdown", -1), 2);
    EXPECT_EQ(gm->GridObj.Get(), gm->GridObjs[2].Get());
    EXPECT_TRUE(gm->GridObj->activeSelf());
    EXPECT_EQ(Text("TextLineCanvas/Title"), "汉字~七言诗句");
    EXPECT_EQ(Text("TextLineCanvas/Count"),
              "第1关/总" + std::to_string(gm->Difficulty()->item.size()) + "关");
    EXPECT_EQ(Text("TextLineCanvas/Connet"), "解释：" + gm->Item.connet);
    EXPECT_EQ(Text("TextLineCanvas/Provenance"), "出处：" + gm->Item.provenance);

    // Every text of the difficulty is dealt directly, without playing through to it. Sorting both
    // lists and comparing them shows that no character is lost or doubled; the last characters are
    // compared first, while the dealt order still exists.
    for (const auto& item : gm->Difficulty()->item) {
        gm->TextSet(item.name);
        std::vector<std::string> dealt = Labels();
        std::u16string units = Utf16::FromUtf8(item.name);
        std::vector<std::string> chars;
        for (char16_t c : units)
            chars.push_back(Utf16::ToUtf8(std::u16string(1, c)));
        EXPECT_NE(dealt.back(), chars.back()) << item.name << ": the last character never comes last";
        std::sort(dealt.begin(), dealt.end());
        std::sort(chars.begin(), chars.end());
        EXPECT_EQ(dealt, chars) << item.name;
    }
    // With the last character barred from the last place, two characters have just one order left.
    // Only the first two labels are read, since this grid is built for longer texts.
    gm->TextSet("甲乙");
    EXPECT_EQ(Labels()[0], "乙") << "two characters are always dealt reversed";
    EXPECT_EQ(Labels()[1], "甲");
}

TEST_F(TextLineTest, ADropOnEmptySpaceOrASlotReturnsTheTileAndADropOnATileSwaps) {
    Load();
    Start(0, 0);
    std::vector<GameObject*> slots = Slots();
    std::vector<std::string> before = Labels();
    GameObject* tile = TileIn(slots[0]);
    auto* drag = tile->GetComponent<TL_ChangeEquip>();

    Drag(Centre(tile), {375, 1100});  // nothing there takes hits
    EXPECT_EQ(tile->parent(), slots[0]);
    EXPECT_EQ(Labels(), before);
    EXPECT_EQ(gm->lastClip(), nullptr) << "no check without a swap";
    EXPECT_TRUE(drag->originalParent) << "kept until the next drag begins";
    // Hits are back on after the drag, so the tile can be picked up again.
    EXPECT_TRUE(drag->canvasGroup->blocksRaycasts);
    EXPECT_EQ(Centre(tile).x, Centre(slots[0]).x) << "snapped back into its slot";

    Rect slot2 = slots[2]->GetComponent<RectTransform>()->GetCanvasRect();
    // Four units in from the slot's corner the finger meets the slot but not the tile inside it.
    // This ends like a drop on empty space, except that the remembered parent is cleared at once.
    Drag(Centre(tile), {slot2.x + 4, slot2.y + 4});  // the slot's rim, outside its tile
    EXPECT_EQ(tile->parent(), slots[0]);
    EXPECT_EQ(Labels(), before);
    EXPECT_EQ(gm->lastClip(), nullptr);
    EXPECT_FALSE(drag->originalParent);

    // Taken before the swap, because afterwards this slot holds a different tile. The checks below
    // show that the tiles themselves change parents, not just their texts.
    GameObject* other = TileIn(slots[3]);
    Swap(0, 3);
    EXPECT_EQ(tile->parent(), slots[3]);
    EXPECT_EQ(other->parent(), slots[0]);
    EXPECT_EQ(Labels()[0], before[3]);
    EXPECT_EQ(Labels()[3], before[0]);
    EXPECT_EQ(Centre(tile).x, Centre(slots[3]).x);
    EXPECT_EQ(Centre(other).x, Centre(slots[0]).x);
    // One swap can complete a short text by chance, and then a right-answer clip plays, so the
    // wrong clip is expected only when the order is still wrong.
    if (gm->Spelled() != gm->Item.name) {
        EXPECT_EQ(gm->lastClip(), gm->ACs.back()) << "a swap that does not complete the text";
    }
}

// Keeping the last tile out of the last place is not enough for these words: in "tree" the other e
// could take it and the word would read as solved. So the dealt text is compared, not the tiles.
TEST_F(TextLineTest, AWordWhoseLastLetterRepeatsIsNeverDealtAlreadySolved) {
    Load();
    Start(1, 0);
    const size_t slots = Slots().size();
    // The grid may show more slots than the word has letters, so only the first labels are joined.
    // The words are plain ASCII, so their size is also their letter count.
    auto dealt = [&](const std::string& name) {
        gm->TextSet(name);
        std::vector<std::string> labels = Labels();
        std::string out;
        for (size_t i = 0; i < name.size() && i < labels.size(); ++i)
            out += labels[i];
        return out;
    };
    ASSERT_GE(slots, 4u);
    // Three words under 300 seeds make 900 deals, so an order that comes up solved only now and
    // then would be caught.
    for (int seed = 1; seed <= 300; ++seed) {
        Application::SeedRandom(seed);
        for (const char* name : {"tree", "ball", "noon"})
            ASSERT_NE(dealt(name), name) << "seed " << seed;
    }
    // The deal also has to come to an end here, although no order differs from the text.
    EXPECT_EQ(dealt("aaa"), "aaa") << "a text of one repeated letter has no other order";
}

TEST_F(TextLineTest, ASameCharacterSwapIsWrongAndAnOrderDealtByChanceWaitsForASwap) {
    Load();
    Start(1, 0);
    // The name is replaced and the labels written by hand, without a deal, so the order on the
    // tiles is known exactly.
    gm->Item.name = "noon";
    // Dealt in order by chance: nothing happens until a swap.
    std::vector<GameObject*> slots = Slots();
    const char* order[] = {"n", "o", "o", "n"};
    for (size_t i = 0; i < 4; ++i)
        LabelOf(TileIn(slots[i])) = order[i];
    // Three seconds is twice the wait after a solved text, so a check running on every frame would
    // have moved on by now.
    Steps(3);
    EXPECT_EQ(gm->index, 0);
    EXPECT_EQ(gm->lastClip(), nullptr);
    // Swapping the two o's keeps the order: now it is seen.
    Swap(1, 2);
    ASSERT_NE(gm->lastClip(), nullptr);
    EXPECT_NE(gm->lastClip(), gm->ACs.back()) << "a right-answer clip";
    EXPECT_FALSE(gm->IsChange);
    Steps(1.6);
    EXPECT_EQ(gm->index, 1);

    // Out of order, the swap of two same characters is a wrong swap.
    gm->Item.name = "noon";
    const char* mixed[] = {"o", "n", "n", "o"};
    slots = Slots();
    for (size_t i = 0; i < 4; ++i)
        LabelOf(TileIn(slots[i])) = mixed[i];
    // The text reads "onno" before and after, so the swap is judged wrong. The last clip in the
    // list is the one for wrong swaps, and dragging stays allowed.
    Swap(1, 2);
    EXPECT_EQ(gm->lastClip(), gm->ACs.back());
    EXPECT_TRUE(gm->IsChange);
    Steps(2);
    EXPECT_EQ(gm->index, 1);
}

TEST_F(TextLineTest, ASolvedTextBlocksDraggingForOneAndAHalfSecondsThenDealsTheNext) {
    Load();
    Start(0, 1);
    // Copied before solving, because the item is replaced when the next text is dealt.
    std::string first = gm->Item.name;
    Solve();
    EXPECT_EQ(gm->Spelled(), first);
    ASSERT_NE(gm->lastClip(), nullptr);
    EXPECT_NE(gm->lastClip(), gm->ACs.back());
    EXPECT_FALSE(gm->IsChange);

    std::vector<std::string> solved = Labels();
    Swap(0, 4);  // blocked: the tile is not picked up
    EXPECT_EQ(Labels(), solved);
    EXPECT_EQ(gm->index, 0);
    // The wait is 90 frames. The last frame of the solving drag, the 8 of the blocked one and
    // these 78 make 87, so the text must still be up; the 12 frames that follow take it past 90.
    Steps(1.3);
    EXPECT_EQ(gm->index, 0);
    EXPECT_FALSE(gm->IsChange);
    Steps(0.2);
    EXPECT_EQ(gm->index, 1);
    EXPECT_TRUE(gm->IsChange);
    EXPECT_EQ(gm->Item.name, gm->Difficulty()->item[1].name);
    EXPECT_EQ(Text("TextLineCanvas/Count"),
              "第2关/总" + std::to_string(gm->Difficulty()->item.size()) + "关");
    // Dragging is allowed again just before this, so it can end up blocked only if the drags of
    // this second solving really moved tiles and completed the text.
    Solve();
    EXPECT_FALSE(gm->IsChange) << "dragging works again";
}

TEST_F(TextLineTest, EachSkinLaysItsGridOut) {
    struct Case {
        int skin, diff;
        size_t grid;
        float cell;
        int rows;
    };
    // The columns are skin, difficulty, grid index, cell side and the layout's constraint count.
    // For skins 0 and 1 the grid follows the difficulty, while arithmetic uses grid 3 throughout
    // and only its cell size changes: 100 for the first difficulty, 88 for the other two.
    const Case cases[] = {
        {0, 0, 0, 150, 1}, {0, 1, 1, 130, 1}, {0, 2, 2, 100, 1}, {1, 0, 0, 150, 1}, {1, 1, 1, 90, 1},
        {1, 2, 2, 60, 1},  {2, 0, 3, 100, 1}, {2, 1, 3, 88, 1},  {2, 2, 3, 88, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.skin) + "/" + std::to_string(c.diff));
        Load();
        Start(c.skin, c.diff);
        EXPECT_EQ(gm->GridObj.Get(), gm->GridObjs[c.grid].Get());
        auto* grid = gm->GridObj->GetComponent<GridLayoutGroup>();
        EXPECT_EQ(grid->cellSize.x, c.cell);
        EXPECT_EQ(grid->cellSize.y, c.cell);
        EXPECT_EQ(grid->constraintCount, c.rows);
        EXPECT_EQ(gm->Spelled().size(), gm->Item.name.size());
    }
}

TEST_F(TextLineTest, EnglishShowsTheWordAsItsSourceAndArithmeticTheHintWithoutEnd) {
    Load();
    Start(1, 1);
    EXPECT_EQ(Text("TextLineCanvas/Connet"), "翻译：" + gm->Item.connet);
    EXPECT_EQ(Text("TextLineCanvas/Provenance"), "原文：" + gm->Item.name);

    // Loading again brings the start panel back, which the first start had hidden.
    Load();
    Start(2, 2);
    for (int n = 1; n <= 3; ++n) {
        std::string name = gm->Item.name;
        EXPECT_EQ(Slots().size(), Utf16::Length(name)) << "slots beyond the equation are hidden";
        std::string hint = Text("TextLineCanvas/Provenance");
        // Finding the label at position 0 means the line starts with it; the hint after it differs
        // with each equation and is not compared.
        EXPECT_EQ(hint.rfind("计算提示：", 0), 0u) << hint;
        EXPECT_EQ(Text("TextLineCanvas/Connet"), "计算范围：百以内加减乘除。");
        EXPECT_EQ(Text("TextLineCanvas/Count"), "第" + std::to_string(n) + "关/无限关");
        std::vector<std::string> dealt = Labels(), chars;
        for (char16_t c : Utf16::FromUtf8(name))
            chars.push_back(Utf16::ToUtf8(std::u16string(1, c)));
        std::sort(dealt.begin(), dealt.end());
        std::sort(chars.begin(), chars.end());
        EXPECT_EQ(dealt, chars);
        // Solving and then waiting 1.6 s, a little over the wait of 1.5 s, brings up the next
        // equation, which the following round checks with its own number.
        Solve();
        Steps(1.6);
    }
}

TEST_F(TextLineTest, TheSceneReloadsAfterTheLastItem) {
    Load();
    Start(1, 0);
    size_t total = gm->Difficulty()->item.size();
    for (size_t i = 0; i < total; ++i) {
        // Asked before each text, so a reload coming too early fails in the round where it
        // happens. The reload after the last text is looked for once the loop has ended.
        EXPECT_FALSE(LoggedReload());
        Solve();
        Steps(1.6);
    }
    EXPECT_TRUE(LoggedReload()) << "the reload asks the package system for the game's own package";
    // The flag is still set, so the scene comes back with its start panel instead of starting at
    // once.
    EXPECT_TRUE(TL_GameManager::_isMain);
}

TEST_F(TextLineTest, AReloadWithFalseStartsAtOnceWithTheStoredChoiceAndTheToggleIsASoundSwitch) {
    Load();
    Start(1, 2);
    // The flag is static and survives the load, which is how the new scene learns that it should
    // skip the panel. The skin and difficulty reach it through the preferences stored by the press
    // above.
    gm->MainScene(false);
    EXPECT_FALSE(TL_GameManager::_isMain);
    Load();  // the reload itself asks the package system; load it the same way
    rt.Step(kFrame);
    EXPECT_FALSE(Find("TextLineCanvas/StartPanel")->activeSelf());
    EXPECT_EQ(gm->skin, 1);
    EXPECT_EQ(gm->diff, 2);
    EXPECT_EQ(gm->GridObj->GetComponent<GridLayoutGroup>()->cellSize.x, 60);
    EXPECT_EQ(Text("TextLineCanvas/Provenance"), "原文：" + gm->Item.name);

    Find("TextLineCanvas/StartPanel/ToggleSound")->GetComponent<Toggle>()->SetIsOn(false);
    EXPECT_EQ(AudioListener::Volume(), 0);
    Find("TextLineCanvas/StartPanel/ToggleSound")->GetComponent<Toggle>()->SetIsOn(true);
    EXPECT_EQ(AudioListener::Volume(), 1);
    // Cleared so that the list holds just what the home button asks for.
    moves.clear();
    Find("TextLineCanvas/ButtonHome")->GetComponent<Button>()->Press();
    EXPECT_EQ(moves, std::vector<std::string>{"HomePage"});
}

}  // namespace
