#pragma once
// The rest of the "训练报告" page beside the dose charts: the hyperopia drill's best level per eye over the
// last 28 days, the last results per eye, the contrast curve in treatment mode, the symptom notes, and
// "生成报告", which writes the report as an A4 PDF and a PNG, shows the path and opens the PDF on a desktop.
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class ReportPage : public platform::Component {
  public:
    platform::Ref<platform::GameObject> Acuity;
    platform::Ref<platform::Text> TextResults;
    platform::Ref<platform::GameObject> Contrast;
    platform::Ref<platform::Text> TextContrast;
    platform::Ref<platform::Text> TextSymptoms;
    platform::Ref<platform::Text> TextPath;

    void Draw();
    void ButtonGenerate();

    template <class V>
    void Reflect(V& v) {
        v("Acuity", Acuity);
        v("TextResults", TextResults);
        v("Contrast", Contrast);
        v("TextContrast", TextContrast);
        v("TextSymptoms", TextSymptoms);
        v("TextPath", TextPath);
    }
    static void Handlers(platform::HandlerTable<ReportPage>& h) {
        h.Add("ButtonGenerate", &ReportPage::ButtonGenerate);
    }

  protected:
    void OnEnable() override;
};
