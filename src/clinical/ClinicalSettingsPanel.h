#pragma once
// The "训练设置" area of the user tab: which lens is red, the glasses' crosstalk calibration, the screen
// calibration, and the way into the other aids' panels. Each row shows the stored value and changes it as the
// parent taps; the panel reads everything again each time it opens.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class ClinicalSettingsPanel : public platform::Component {
  public:
    platform::Ref<platform::Text> TextRedLens;
    platform::Ref<platform::Text> TextCrosstalk;
    platform::Ref<platform::Text> TextScreen;

    // Moves the red lens to the other eye.
    void ButtonRedLens();
    // Shows the stored values.
    void Refresh();

    template <class V>
    void Reflect(V& v) {
        v("TextRedLens", TextRedLens);
        v("TextCrosstalk", TextCrosstalk);
        v("TextScreen", TextScreen);
    }
    static void Handlers(platform::HandlerTable<ClinicalSettingsPanel>& h) {
        h.Add("ButtonRedLens", &ClinicalSettingsPanel::ButtonRedLens);
        h.Add("Refresh", &ClinicalSettingsPanel::Refresh);
    }

  protected:
    void OnEnable() override;
};
