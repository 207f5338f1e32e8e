#pragma once
// What the clinical aids add to the home tab: today's play time toward the daily goal (while the goal is
// on), the symptom questions after a session of 3 minutes or more (while they are on), and the notice that
// advises a visit to the eye doctor (after the symptom answers call for it, or once treatment mode has held
// 100 % contrast for seven days) until the parent dismisses it.
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

class HomeClinical : public platform::Component {
  public:
    platform::Ref<platform::GameObject> Progress;
    platform::Ref<platform::Text> TextProgress;
    platform::Ref<platform::RectTransform> ProgressFill;
    platform::Ref<platform::GameObject> SymptomPanel;
    // The nine answer buttons' pictures, question by question: "没有", "有一点", "很明显".
    std::vector<platform::Ref<platform::Image>> Choices;
    platform::Ref<platform::GameObject> Notice;
    platform::Ref<platform::Text> TextNotice;

    static constexpr const char* kSymptomNotice =
        "孩子最近训练后有明显的不适。建议暂停提高难度，带孩子去看眼科医生。";
    static constexpr const char* kGoalNotice =
        "治疗模式已连续7天保持在100%对比度，本模式的训练目标已经达到，请带孩子去看眼科医生复查。";

    // question * 3 + answer (0 "没有", 1 "有一点", 2 "很明显").
    void ButtonAnswer(int choice);
    void ButtonSubmit();
    void ButtonSkip();
    void ButtonDismissNotice();
    // Reads the records again and shows what applies.
    void Refresh();

    template <class V>
    void Reflect(V& v) {
        v("Progress", Progress);
        v("TextProgress", TextProgress);
        v("ProgressFill", ProgressFill);
        v("SymptomPanel", SymptomPanel);
        v("Choices", Choices);
        v("Notice", Notice);
        v("TextNotice", TextNotice);
    }
    static void Handlers(platform::HandlerTable<HomeClinical>& h) {
        h.Add("ButtonAnswer", &HomeClinical::ButtonAnswer);
        h.Add("ButtonSubmit", &HomeClinical::ButtonSubmit);
        h.Add("ButtonSkip", &HomeClinical::ButtonSkip);
        h.Add("ButtonDismissNotice", &HomeClinical::ButtonDismissNotice);
    }

  protected:
    void Start() override;

  private:
    void ShowChoices();
    int _answers[3] = {-1, -1, -1};
    int64_t _session = 0;
};
