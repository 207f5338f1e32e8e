/*
 * Deals the characters of a text in random order onto the tiles of a grid and compares what the
 * tiles spell with the text. StartInit fixes skin and difficulty, picks the grid and deals the
 * first text through TextSet or TextSetNumber; after a right answer TrueTextNext waits, raises
 * index and deals the next one into the same grid. Item.name holds the answer and the labels under
 * GridObj hold the state of play, so both must be set before TextLineTrue is called.
 */
#include "games/textline/TL_GameManager.h"

#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/sprite/Camera.h"
#include "platform/text/Utf16.h"
#include "platform/ui/GridLayoutGroup.h"

using platform::Application;
using platform::GameObject;
using platform::Text;
using platform::Utf16;

namespace {

// Counts the first deal too, so at most 15 repeats follow. The bound is what ends the loop for a
// text like "aaa", where each deal equals the original order.
constexpr int kMaxDeals = 16;

// The label of the tile in `slot`: the text on the tile's first child.
Text* SlotLabel(GameObject* slot) {
    if (!slot || slot->childCount() == 0) return nullptr;
    GameObject* tile = slot->GetChild(0);
    if (tile->childCount() == 0) return nullptr;
    return tile->GetChild(0)->GetComponent<Text>();
}

// The characters of `name` (UTF-16 code units), one text each, shuffled. The shuffle never leaves the last
// character last, but a text whose last character also appears earlier ("tree", "ball") can still come
// out in its own order, a puzzle dealt solved: it is dealt again (a text of one repeated character has no
// other order).
std::vector<std::string> Shuffled(const std::string& name) {
    std::u16string units = Utf16::FromUtf8(name);
    std::vector<std::string> list;
    for (char16_t c : units)
        list.push_back(Utf16::ToUtf8(std::u16string(1, c)));
    // Copied before the first shuffle, because Outoforder reorders the list in place.
    const std::vector<std::string> inOrder = list;
    ShuXueJieDuan::Outoforder(list);
    for (int deal = 1; deal < kMaxDeals && list == inOrder; ++deal)
        ShuXueJieDuan::Outoforder(list);
    return list;
}

}  // namespace

// The order of the keys sets the numbers used with Setting and StoreSetting: 0 is the skin, 1 the
// difficulty. The start flag is passed by address, so the shell works on the static _isMain
// itself.
const TrainingSceneShell& TL_GameManager::Shell() {
    static const TrainingSceneShell shell({.scene = "TextLine",
                                           .keys = {kSkinKey, kDifficultyKey},
                                           .startFlag = &_isMain,
                                           .sound = TrainingSceneShell::SoundToggle::SoundWhenOn});
    return shell;
}

void TL_GameManager::BackNative() {
    Shell().Leave();
}

void TL_GameManager::MainScene(bool isMain) {
    Shell().Reload(isMain);
}

void TL_GameManager::ToggleMusic(bool t) {
    Shell().ApplySoundToggle(t);
}

void TL_GameManager::Start() {
    platform::Input::multiTouchEnabled = false;
    if (Dropdown_Word) Dropdown_Word->SetValueWithoutNotify(Shell().Setting(0));
    if (Dropdown_Level) Dropdown_Level->SetValueWithoutNotify(Shell().Setting(1));
    // Comes after the dropdowns are restored, because StartInit takes skin and difficulty from
    // them.
    if (Shell().StartsAtOnce()) StartInit();
}

// Multi-touch is a global input setting, so it is switched back on for whatever runs after this
// game.
void TL_GameManager::OnDestroy() {
    platform::Input::multiTouchEnabled = true;
}

TL_Item::Difficulty* TL_GameManager::Difficulty() const {
    return _started && tL_Item ? tL_Item->Find(skin, diff) : nullptr;
}

void TL_GameManager::StartInit() {
    if (StartPanel) StartPanel->SetActive(false);
    skin = Dropdown_Word ? Dropdown_Word->value : 0;
    diff = Dropdown_Level ? Dropdown_Level->value : 0;
    Shell().StoreSetting(0, skin);
    Shell().StoreSetting(1, diff);
    // Must be set before Difficulty() is called, which returns null until then; a text skin would
    // leave below without dealing.
    _started = true;
    TL_Item::Difficulty* level = Difficulty();
    if (level && title) title->text = tL_Item->Skin[static_cast<size_t>(skin)].name + "~" + level->name;

    // The arithmetic skin uses the last grid at each difficulty, while the text skins pick theirs
    // by diff.
    if (skin == 2) {
        GridObj = GridObjs.empty() ? platform::Ref<GameObject>() : GridObjs.back();
        if (GridObj) GridObj->SetActive(true);
        if (auto sxc = GetShuXueJieDuan()) TextSetNumber(*sxc);
    } else {
        if (!level || static_cast<size_t>(diff) >= GridObjs.size()) return;
        // Shuffles the asset's own list once per start; TrueTextNext then walks that order by
        // index.
        ShuXueJieDuan::Outoforder(level->item);
        if (static_cast<size_t>(index) >= level->item.size()) return;
        // A copy, so SetLabels can overwrite its provenance without changing the asset.
        Item = level->item[static_cast<size_t>(index)];
        GridObj = GridObjs[static_cast<size_t>(diff)];
        if (GridObj) GridObj->SetActive(true);
        TextSet(Item.name);
    }

    auto* grid = GridObj ? GridObj->GetComponent<platform::GridLayoutGroup>() : nullptr;
    if (!grid) return;
    // Zero keeps the grid's own layout; just the three combinations below override it.
    float cell = 0;
    if (skin == 2 && diff == 0) cell = 100;
    if (skin == 1 && diff == 1) cell = 90;
    if (skin == 1 && diff == 2) cell = 60;
    if (cell > 0) {
        grid->cellSize = {cell, cell};
        grid->constraintCount = 1;
    }
}

// Slots beyond the end of the text keep their old label and Spelled still reads them, so a grid
// needs as many active slots as the text has UTF-16 units.
void TL_GameManager::TextSet(const std::string& name) {
    std::vector<std::string> list = Shuffled(name);
    if (GridObj) {
        for (size_t i = 0; i < GridObj->childCount() && i < list.size(); ++i)
            if (Text* label = SlotLabel(GridObj->GetChild(i))) label->text = list[i];
    }
    SetLabels();
}

void TL_GameManager::SetLabels() {
    std::string explanationPrefix, sourcePrefix;
    if (skin == 0) {
        explanationPrefix = "解释：";
        sourcePrefix = "出处：";
    } else if (skin == 1) {
        // Skin 1 shows the text itself as the original line, so Item must already hold the current
        // puzzle here.
        Item.provenance = Item.name;
        explanationPrefix = "翻译：";
        sourcePrefix = "原文：";
    }
    // An empty field drops its prefix as well, so no bare heading is left on screen.
    if (connet) connet->text = Item.connet.empty() ? "" : explanationPrefix + Item.connet;
    if (provenance) provenance->text = Item.provenance.empty() ? "" : sourcePrefix + Item.provenance;
    TL_Item::Difficulty* level = Difficulty();
    size_t total = level ? level->item.size() : 0;
    // index counts from 0: the first of 20 puzzles reads "第1关/总20关".
    if (count) count->text = "第" + std::to_string(index + 1) + "关/总" + std::to_string(total) + "关";
}

void TL_GameManager::TextSetNumber(const ShuXueClass& sxc) {
    std::vector<std::string> list = Shuffled(sxc.name);
    if (GridObj) {
        for (size_t i = 0; i < GridObj->childCount(); ++i) {
            GameObject* slot = GridObj->GetChild(i);
            if (i >= list.size()) {
                // Equations differ in length: 5 characters on a 7-slot grid hide slots 5 and 6,
                // and a longer one later turns them on again.
                slot->SetActive(false);
                continue;
            }
            slot->SetActive(true);
            if (Text* label = SlotLabel(slot)) label->text = list[i];
        }
    }
    // TextLineTrue compares with Item.name, which no asset entry fills for this skin.
    Item.name = sxc.name;
    if (connet) connet->text = sxc.connet;
    if (provenance) provenance->text = sxc.provenance;
    if (count) count->text = "第" + std::to_string(index + 1) + "关/无限关";
}

std::string TL_GameManager::Spelled() const {
    std::string spelled;
    if (!GridObj) return spelled;
    for (size_t i = 0; i < GridObj->childCount(); ++i) {
        GameObject* slot = GridObj->GetChild(i);
        // A hidden slot may still carry a character of an earlier, longer equation.
        if (!slot->activeInHierarchy()) continue;
        if (Text* label = SlotLabel(slot)) spelled += label->text;
    }
    return spelled;
}

void TL_GameManager::Play(const std::shared_ptr<platform::AudioClip>& clip) {
    if (!clip) return;
    _lastClip = clip;
    platform::Vector3 at{};
    if (platform::Camera* camera = platform::Camera::main()) at = camera->transform()->position();
    platform::AudioSource::PlayClipAtPoint(clip, at);
}

void TL_GameManager::TextLineTrue() {
    if (Spelled() == Item.name) {
        // The last clip is the wrong-answer sound, so the draw stops before it: 3 clips give 0 or
        // 1. A single clip leaves a right answer silent.
        if (ACs.size() >= 2)
            Play(ACs[static_cast<size_t>(Application::RandomRange(0, static_cast<int>(ACs.size()) - 1))]);
        StartCoroutine(TrueTextNext(), "TL_GameManager.TrueTextNext");
    } else if (!ACs.empty()) {
        Play(ACs.back());
    }
}

platform::Coroutine TL_GameManager::TrueTextNext() {
    // IsChange stays false through the pause and until the next text is on the tiles.
    IsChange = false;
    // A named awaitable: g++ 12 destroys a temporary one in a co_await expression twice.
    platform::WaitForSeconds wait{1.5};
    co_await wait;
    ++index;
    if (skin == 2) {
        if (auto sxc = GetShuXueJieDuan()) TextSetNumber(*sxc);
    } else if (TL_Item::Difficulty* level = Difficulty();
               level && static_cast<size_t>(index) < level->item.size()) {
        Item = level->item[static_cast<size_t>(index)];
        TextSet(Item.name);
    } else {
        // Past the last puzzle the scene is reloaded: with 20 puzzles, index 20 fails the test
        // above.
        Shell().Reload();
    }
    IsChange = true;
}

TERVANE_COMPONENT(TL_GameManager);
