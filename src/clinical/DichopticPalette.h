#pragma once
// The colours of the two layers every red-blue (dichoptic) scene draws, and of its background. By default
// they are pure red (1, 0, 0, 1), pure blue (0, 0, 1, 1) and the scene's own background. A crosstalk
// calibration lowers a layer to the highest intensity its wrong eye cannot see through the other lens, and
// treatment mode draws the fellow eye's layer at a reduced contrast against the background. Scenes never
// name the layer colours themselves; they ask here each time they dress a layer.
#include "clinical/ClinicalSettings.h"
#include "platform/base/Vector.h"

class DichopticPalette {
  public:
    enum class Layer { Red, Blue };

    static constexpr platform::Color kRed{1, 0, 0, 1};
    static constexpr platform::Color kBlue{0, 0, 1, 1};

    struct Colours {
        platform::Color red;
        platform::Color blue;
        platform::Color background;
    };

    // The colours for a scene whose own background is `background`, from the stored settings.
    static Colours For(platform::Color background);

    // background + contrast × (layer − background) per channel, opaque; contrast is clamped to [0, 1].
    static platform::Color Blend(platform::Color background, platform::Color layer, float contrast);
    // A layer's full colour after the crosstalk calibration: its one channel at `intensity`.
    static platform::Color AtIntensity(Layer layer, float intensity);
    // The layer an eye sees: the red one behind the red lens.
    static Layer LayerSeenBy(Eye eye, Eye redLens);
    // The fellow eye's contrast today, 1 when treatment mode is off.
    static float FellowContrast();
};
