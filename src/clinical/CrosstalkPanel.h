#pragma once
// The glasses' crosstalk calibration ("眼镜校准"). Wearing the glasses, the child covers the eye behind one
// lens and looks with the other at a patch of the first lens's layer colour on the game background, then
// lowers its intensity until the patch has vanished through that lens. The intensity at that moment is
// the highest the wrong eye cannot see, and the palette uses it for that layer from then on.
#include "clinical/DichopticPalette.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class CrosstalkPanel : public platform::Component {
  public:
    platform::Ref<platform::Image> Background;  // the game background the patch lies on
    platform::Ref<platform::Image> Patch;
    platform::Ref<platform::Text> TextInstruction;
    platform::Ref<platform::Text> TextLevel;

    static constexpr int kStepPercent = 5;

    // 0 calibrates the red layer, 1 the blue one; starts again from full intensity.
    void ButtonLayer(int layer);
    // Lowers (negative) or raises the patch's intensity by that many percentage points.
    void ButtonStep(int percent);
    // The patch has vanished: stores the intensity for the layer.
    void ButtonVanished();
    // Forgets both layers' calibration.
    void ButtonReset();

    DichopticPalette::Layer layer() const { return _layer; }
    int intensityPercent() const { return _percent; }

    template <class V>
    void Reflect(V& v) {
        v("Background", Background);
        v("Patch", Patch);
        v("TextInstruction", TextInstruction);
        v("TextLevel", TextLevel);
    }
    static void Handlers(platform::HandlerTable<CrosstalkPanel>& h) {
        h.Add("ButtonLayer", &CrosstalkPanel::ButtonLayer);
        h.Add("ButtonStep", &CrosstalkPanel::ButtonStep);
        h.Add("ButtonVanished", &CrosstalkPanel::ButtonVanished);
        h.Add("ButtonReset", &CrosstalkPanel::ButtonReset);
    }

  protected:
    void OnEnable() override;

  private:
    void Show();

    DichopticPalette::Layer _layer = DichopticPalette::Layer::Red;
    int _percent = 100;
};
