#pragma once
// The screen calibration ("屏幕校准"): the outline of a bank card drawn at the size the current guess of the
// display's pixels per millimetre gives. The parent lays a real card on the screen and moves the slider
// (or taps the fine buttons) until outline and card match, then saves; the drill's optotypes are then
// drawn at their true size. The first guess is the stored calibration, else the display's own DPI.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

class ScreenCalibrationPanel : public platform::Component {
  public:
    platform::Ref<platform::Image> CardOutline;
    platform::Ref<platform::Image> CardInner;
    platform::Ref<platform::Slider> SliderSize;
    platform::Ref<platform::Text> TextValue;
    platform::Ref<platform::Text> TextState;

    // The outline's border in canvas units.
    static constexpr float kBorder = 4;

    // Changes the guess by that many hundredths of a pixel per millimetre.
    void ButtonFine(int hundredths);
    // Stores the guess as this display's calibration.
    void ButtonSave();
    // Forgets the calibration: the drill goes back to its own picture sizes.
    void ButtonClear();

    float pxPerMm() const { return _pxPerMm; }

    template <class V>
    void Reflect(V& v) {
        v("CardOutline", CardOutline);
        v("CardInner", CardInner);
        v("SliderSize", SliderSize);
        v("TextValue", TextValue);
        v("TextState", TextState);
    }
    static void Handlers(platform::HandlerTable<ScreenCalibrationPanel>& h) {
        h.Add("ButtonFine", &ScreenCalibrationPanel::ButtonFine);
        h.Add("ButtonSave", &ScreenCalibrationPanel::ButtonSave);
        h.Add("ButtonClear", &ScreenCalibrationPanel::ButtonClear);
    }

  protected:
    void OnEnable() override;
    // Follows the slider as it is dragged.
    void Update() override;

  private:
    void SetGuess(float pxPerMm);
    void Layout();

    float _pxPerMm = 4;
    float _sliderValue = -1;
};
