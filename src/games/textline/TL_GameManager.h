#pragma once
// The put-in-order game's controller: the characters of a text dealt shuffled onto the tiles of a grid,
// the check after every swap of two tiles, the answer sounds, the short block before the next text, and
// the training-scene shell. Texts come from the content asset (skins 0 and 1) or from the arithmetic
// generator (skin 2). Only one finger drags while it lives: multi-touch input is off.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "games/arithmetic/ShuXueJieDuan.h"
#include "games/textselect/TL_Item.h"
#include "platform/assets/TextAsset.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"
#include "training/TrainingSceneShell.h"

class TL_GameManager : public platform::Component {
  public:
    // True until a reload with false: the start panel waits for the player.
    static inline bool _isMain = true;

    static constexpr const char* kSkinKey = "TextLineSkinsDropdown";
    static constexpr const char* kDifficultyKey = "TextLineDifficultyDropdown";

    std::shared_ptr<TL_Item> tL_Item;
    // The current text: an entry of the asset, or the generated equation (skin 2).
    TL_Item::Item Item;
    // The grid of each difficulty of the text skins, then the grid of the arithmetic skin last. A grid's
    // children are slots holding one tile each.
    std::vector<platform::Ref<platform::GameObject>> GridObjs;
    platform::Ref<platform::GameObject> GridObj;
    platform::Ref<platform::Text> connet, provenance, count, title;
    bool IsChange = true;
    // Right-answer sounds, then the wrong-answer sound last.
    std::vector<std::shared_ptr<platform::AudioClip>> ACs;
    platform::Ref<platform::Dropdown> Dropdown_Word, Dropdown_Level;
    platform::Ref<platform::GameObject> StartPanel;
    int32_t index = 0;
    int32_t skin = 0;
    int32_t diff = 0;

    // The shell's operations, under this game's handler names.
    void BackNative();
    void MainScene(bool isMain);
    void ToggleMusic(bool t);

    void StartInit();
    void TextSet(const std::string& name);
    void TextSetNumber(const ShuXueClass& sxc);
    // After a swap: whether the tiles of the active slots, in slot order, spell the text.
    void TextLineTrue();

    // The chosen difficulty's puzzles; null before a start or for a skin outside the asset.
    TL_Item::Difficulty* Difficulty() const;
    std::optional<ShuXueClass> GetShuXueJieDuan() const { return ShuXueJieDuan::GetShuXueJieDuan(diff); }
    // The text the tiles of the active slots spell now.
    std::string Spelled() const;
    // The clip played last (for checks; the sound itself may go to a silent device).
    const std::shared_ptr<platform::AudioClip>& lastClip() const { return _lastClip; }

    static const TrainingSceneShell& Shell();

    template <class V>
    void Reflect(V& v) {
        v("tL_Item", tL_Item);
        v("Item", Item);
        v("GridObjs", GridObjs);
        v("GridObj", GridObj);
        v("connet", connet);
        v("provenance", provenance);
        v("count", count);
        v("title", title);
        v("IsChange", IsChange);
        v("ACs", ACs);
        v("Dropdown_Word", Dropdown_Word);
        v("Dropdown_Level", Dropdown_Level);
        v("StartPanel", StartPanel);
        v("index", index);
        v("skin", skin);
        v("diff", diff);
    }
    static void Handlers(platform::HandlerTable<TL_GameManager>& h) {
        h.Add("BackNative", &TL_GameManager::BackNative);
        h.Add("MainScene", &TL_GameManager::MainScene);
        h.Add("ToggleMusic", &TL_GameManager::ToggleMusic);
        h.Add("StartInit", &TL_GameManager::StartInit);
    }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    platform::Coroutine TrueTextNext();
    void Play(const std::shared_ptr<platform::AudioClip>& clip);
    void SetLabels();
    bool _started = false;
    std::shared_ptr<platform::AudioClip> _lastClip;
};
