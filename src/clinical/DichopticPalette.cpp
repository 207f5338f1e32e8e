/*
 * Turns the stored settings into the colours a scene draws with. For starts from each layer's
 * calibrated intensity, then, in treatment mode, fades the fellow eye's layer towards the
 * background by the contrast that ContrastSchedule gives for today. The background itself passes
 * through unchanged.
 */
#include "clinical/DichopticPalette.h"

#include <algorithm>

#include "clinical/ContrastSchedule.h"

using platform::Color;

Color DichopticPalette::Blend(Color background, Color layer, float contrast) {
    const float c = std::clamp(contrast, 0.0f, 1.0f);
    // At contrast 0.2, a red channel of 1 over a background of 0.5 becomes 0.6; 0 gives the
    // background, 1 the layer.
    return {background.r + c * (layer.r - background.r), background.g + c * (layer.g - background.g),
            background.b + c * (layer.b - background.b), 1};
}

Color DichopticPalette::AtIntensity(Layer layer, float intensity) {
    const float i = std::clamp(intensity, 0.0f, 1.0f);
    return layer == Layer::Red ? Color{i, 0, 0, 1} : Color{0, 0, i, 1};
}

DichopticPalette::Layer DichopticPalette::LayerSeenBy(Eye eye, Eye redLens) {
    return eye == redLens ? Layer::Red : Layer::Blue;
}

float DichopticPalette::FellowContrast() {
    // Returning here also keeps the schedule from being advanced and stored while treatment is
    // off.
    if (!ClinicalSettings::Treatment()) return 1.0f;
    return static_cast<float>(ContrastSchedule::Today()) / 100.0f;
}

DichopticPalette::Colours DichopticPalette::For(Color background) {
    Colours out{AtIntensity(Layer::Red, ClinicalSettings::LayerMaxRed()),
                AtIntensity(Layer::Blue, ClinicalSettings::LayerMaxBlue()), background};
    // Exactly the pure colours while nothing is calibrated, not a recomputed near-copy.
    if (ClinicalSettings::LayerMaxRed() >= 1) out.red = kRed;
    if (ClinicalSettings::LayerMaxBlue() >= 1) out.blue = kBlue;
    if (ClinicalSettings::Treatment()) {
        const Eye fellow = ClinicalSettings::WeakerEye() == Eye::Left ? Eye::Right : Eye::Left;
        const float contrast = FellowContrast();
        if (contrast < 1) {
            // A reference, so the blend below replaces the colour in the result. It fades the
            // calibrated colour, which is why calibration comes first.
            Color& layer =
                LayerSeenBy(fellow, ClinicalSettings::RedLens()) == Layer::Red ? out.red : out.blue;
            layer = Blend(background, layer, contrast);
        }
    }
    return out;
}
