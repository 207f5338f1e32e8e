#pragma once
// The fill-in-the-blank game's controller: a text one character per tile with one or two tiles blanked,
// two to four lettered options of which one holds the missing characters, the right-answer and
// wrong-answer sounds, the step to the next text, and the training-scene shell. Texts come from the
// content asset (skins 0 and 1) or from the arithmetic generator (skin 2).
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

class TS_GameManager : public platform::Component {
  public:
    // True until a reload with false: the start panel waits for the player.
    static inline bool _isMain = true;

    static constexpr const char* kSkinKey = "TextSelectSkinsDropdown";
    static constexpr const char* kDifficultyKey = "TextSelectDifficultyDropdown";

    // The pools the wrong options are drawn from, one character (UTF-16 code unit) at a time.
    static const std::string HanZi;
    static const std::string ZiMu;
    static const std::string ShuZi;
    std::string DiSanZhe;

    std::shared_ptr<TL_Item> tL_Item;
    TL_Item::Item Item;
    // [0] the text row of character tiles, [1] the option buttons.
    std::vector<platform::Ref<platform::GameObject>> GridObjs;
    platform::Ref<platform::Text> connet, provenance, count, title;
    // Right-answer sounds, then the wrong-answer sound last.
    std::vector<std::shared_ptr<platform::AudioClip>> ACs;
    platform::Ref<platform::Dropdown> Dropdown_Word, Dropdown_Level;
    platform::Ref<platform::GameObject> StartPanel;
    // The labels of the current puzzle's blanked tiles, in text order.
    std::vector<platform::Ref<platform::Text>> SaveGridText;
    int32_t index = 0;
    int32_t skin = 0;
    int32_t diff = 0;
    int32_t SeceteCount = 2;
    bool IsOnCilk = false;

    // The shell's operations, under this game's handler names.
    void BackNative();
    void MainScene(bool isMain);
    void ToggleMusic(bool t);

    void StartInit();
    void LoadItem();
    void TextSet(const std::string& name);
    void TextSetNumber(const ShuXueClass& sxc);
    void SetSiblingIndex();
    void SetFristListObj(const std::string& name);
    void SetSceondListObj();
    void SetConText();
    void TextLineTrue(bool IsAsner);

    // The chosen difficulty's puzzles; null before a start or for a skin outside the asset.
    TL_Item::Difficulty* Difficulty() const;
    std::optional<ShuXueClass> GetShuXueJieDuan() const { return ShuXueJieDuan::GetShuXueJieDuan(diff); }

    static const TrainingSceneShell& Shell();

    template <class V>
    void Reflect(V& v) {
        v("DiSanZhe", DiSanZhe);
        v("tL_Item", tL_Item);
        v("Item", Item);
        v("GridObjs", GridObjs);
        v("connet", connet);
        v("provenance", provenance);
        v("count", count);
        v("title", title);
        v("ACs", ACs);
        v("Dropdown_Word", Dropdown_Word);
        v("Dropdown_Level", Dropdown_Level);
        v("StartPanel", StartPanel);
        v("SaveGridText", SaveGridText);
        v("index", index);
        v("skin", skin);
        v("diff", diff);
        v("SeceteCount", SeceteCount);
        v("IsOnCilk", IsOnCilk);
    }
    static void Handlers(platform::HandlerTable<TS_GameManager>& h) {
        h.Add("BackNative", &TS_GameManager::BackNative);
        h.Add("MainScene", &TS_GameManager::MainScene);
        h.Add("ToggleMusic", &TS_GameManager::ToggleMusic);
        h.Add("StartInit", &TS_GameManager::StartInit);
    }

  protected:
    void Start() override;

  private:
    platform::Coroutine TrueTextNext(float time);
    bool _started = false;
};
