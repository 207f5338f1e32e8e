#pragma once
// The configuration screen of the hyperopia test: chart kind, test distance, the range of acuity levels,
// the eye and the viewing distance to keep. Confirming checks the range and starts the drill; the back
// button leaves to the home page.
#include "eyetests/hyperopia/QH_DrillPanel.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Scheduler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

class QH_ConfigPanel : public platform::Component {
  public:
    platform::Ref<platform::Dropdown> VersionDropdown;
    platform::Ref<platform::Dropdown> DistanceDropdown;
    // The acuity levels in walking order; EndPlanDropdown lists the same levels in reverse.
    platform::Ref<platform::Dropdown> StartPlanDropdown;
    platform::Ref<platform::Dropdown> EndPlanDropdown;
    platform::Ref<platform::Dropdown> EyeDropdown;
    platform::Ref<platform::Dropdown> EyeDistanceDropdown;
    // Shown for a second when the end level lies before the start level.
    platform::Ref<platform::Text> Text_Tip;
    platform::Ref<QH_DrillPanel> DrillPanel;

    template <class V>
    void Reflect(V& v) {
        v("VersionDropdown", VersionDropdown);
        v("DistanceDropdown", DistanceDropdown);
        v("StartPlanDropdown", StartPlanDropdown);
        v("EndPlanDropdown", EndPlanDropdown);
        v("EyeDropdown", EyeDropdown);
        v("EyeDistanceDropdown", EyeDistanceDropdown);
        v("Text_Tip", Text_Tip);
        v("DrillPanel", DrillPanel);
    }
    static void Handlers(platform::HandlerTable<QH_ConfigPanel>& h) {
        h.Add("But_Affirm", &QH_ConfigPanel::But_Affirm);
        h.Add("ButtonQuitTrain", &QH_ConfigPanel::ButtonQuitTrain);
    }

    void But_Affirm();
    void ButtonQuitTrain();

  protected:
    void Start() override;

  private:
    platform::Coroutine ShowTip();
};
