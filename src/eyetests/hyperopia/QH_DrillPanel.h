#pragma once
// The drill screen of the hyperopia test: shows the chart pictures of one chart kind, one at a time, at the
// size each acuity level needs at the chosen distance, walking a list of levels. In automatic mode the
// pictures advance at the chart kind's pace; in manual mode the operator steps and marks answers. Each
// level visited gets one record; when the screen closes, the drill's records go in front of the stored
// history.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eyetests/hyperopia/QH_Data.h"
#include "platform/assets/TextAsset.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class QH_DrillPanel : public platform::Component {
  public:
    struct Skin {
        std::string Name;
        std::vector<std::shared_ptr<platform::Texture2D>> Sprites;

        template <class V>
        void Reflect(V& v) {
            v("Name", Name);
            v("Sprites", Sprites);
        }
    };

    platform::Ref<platform::Text> Text_Self;
    platform::Ref<platform::Image> Img_Self;
    // [0] shown in manual mode, [1] in automatic mode.
    std::vector<std::shared_ptr<platform::Texture2D>> OnlyImageSprites;
    platform::Ref<platform::Text> Title;
    platform::Ref<platform::Text> Text_Tip;
    platform::Ref<platform::Image> OnlyImage;
    platform::Ref<platform::Button> But_Top;
    platform::Ref<platform::Button> But_Down;
    platform::Ref<platform::Button> But_True;
    platform::Ref<platform::Button> But_False;
    // One per chart kind, in chart-kind order.
    std::vector<Skin> Skins;

    template <class V>
    void Reflect(V& v) {
        v("Text_Self", Text_Self);
        v("Img_Self", Img_Self);
        v("OnlyImageSprites", OnlyImageSprites);
        v("Title", Title);
        v("Text_Tip", Text_Tip);
        v("OnlyImage", OnlyImage);
        v("But_Top", But_Top);
        v("But_Down", But_Down);
        v("But_True", But_True);
        v("But_False", But_False);
        v("Skins", Skins);
    }
    static void Handlers(platform::HandlerTable<QH_DrillPanel>& h) {
        h.Add("ButtonSelfOnClick", &QH_DrillPanel::ButtonSelfOnClick);
        h.Add("DownOrTopOnClick", &QH_DrillPanel::DownOrTopOnClick);
        h.Add("TrueOrFalseOnClick", &QH_DrillPanel::TrueOrFalseOnClick);
    }

    // Starts a drill of chart kind v with its first record and its levels in walking order. The panel must
    // be shown first: showing it empties the drill's records.
    void StartGameTran(int32_t v, QH_Data da, std::vector<std::string> pl);
    void ButtonSelfOnClick();
    // true steps forward, false back.
    void DownOrTopOnClick(bool isAction);
    // Counts a right (true) or wrong (false) answer for the level on screen, then steps forward.
    void TrueOrFalseOnClick(bool isAction);

    // What the drill holds, for tests and the automation driver.
    const std::vector<std::pair<std::string, QH_Data>>& Records() const { return DataDic; }
    int32_t Index() const { return index; }
    // The level on screen; empty before a drill starts.
    std::string CurrentLevel() const;

  protected:
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

  private:
    bool Automatic() const;
    // The current chart kind's pictures, reordered in place by the shuffles; empty for an unknown kind.
    std::vector<std::shared_ptr<platform::Texture2D>>& SkinsList();
    QH_Data& data() { return DataDic[_data].second; }
    void SwitchToLevel(const std::string& level);
    void ShowPicture(size_t picture);
    void ShowButtons(bool shown);

    float timer = 0;
    int32_t index = 0;
    int32_t Versio = 0;
    std::vector<std::string> PlaneList;
    // The drill's records by level, in the order of first visit; _data is the current level's.
    std::vector<std::pair<std::string, QH_Data>> DataDic;
    size_t _data = 0;
    std::vector<std::shared_ptr<platform::Texture2D>> _noPictures;
};
