#pragma once
// The "训练设置" area of the user tab: which lens is red, the glasses' crosstalk calibration, the screen
// calibration, treatment mode (weaker eye, daily contrast step), the daily play-time goal and the symptom
// questions after a session. Each row shows the stored value and changes it as the
// parent taps; the panel reads everything again each time it opens.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class ClinicalSettingsPanel : public platform::Component {
  public:
    platform::Ref<platform::Text> TextRedLens;
    platform::Ref<platform::Text> TextCrosstalk;
    platform::Ref<platform::Text> TextScreen;
    platform::Ref<platform::Text> TextTreatment;
    platform::Ref<platform::Text> TextWeakerEye;
    platform::Ref<platform::Text> TextStep;
    platform::Ref<platform::Text> TextDoseGoal;
    platform::Ref<platform::Text> TextGoalMinutes;
    platform::Ref<platform::Text> TextSymptomCheck;

    // Moves the red lens to the other eye.
    void ButtonRedLens();
    void ButtonTreatment();
    void ButtonWeakerEye();
    // 0 → 5 → 10 → 0 points a day.
    void ButtonStep();
    void ButtonDoseGoal();
    // Changes the daily goal by that many minutes, within 10 to 120.
    void ButtonGoal(int minutes);
    void ButtonSymptomCheck();
    // Shows the stored values.
    void Refresh();

    template <class V>
    void Reflect(V& v) {
        v("TextRedLens", TextRedLens);
        v("TextCrosstalk", TextCrosstalk);
        v("TextScreen", TextScreen);
        v("TextTreatment", TextTreatment);
        v("TextWeakerEye", TextWeakerEye);
        v("TextStep", TextStep);
        v("TextDoseGoal", TextDoseGoal);
        v("TextGoalMinutes", TextGoalMinutes);
        v("TextSymptomCheck", TextSymptomCheck);
    }
    static void Handlers(platform::HandlerTable<ClinicalSettingsPanel>& h) {
        h.Add("ButtonRedLens", &ClinicalSettingsPanel::ButtonRedLens);
        h.Add("Refresh", &ClinicalSettingsPanel::Refresh);
        h.Add("ButtonTreatment", &ClinicalSettingsPanel::ButtonTreatment);
        h.Add("ButtonWeakerEye", &ClinicalSettingsPanel::ButtonWeakerEye);
        h.Add("ButtonStep", &ClinicalSettingsPanel::ButtonStep);
        h.Add("ButtonDoseGoal", &ClinicalSettingsPanel::ButtonDoseGoal);
        h.Add("ButtonGoal", &ClinicalSettingsPanel::ButtonGoal);
        h.Add("ButtonSymptomCheck", &ClinicalSettingsPanel::ButtonSymptomCheck);
    }

  protected:
    void OnEnable() override;
};
