#pragma once
// The two colour layers every plane and enemy is drawn as: red for the eye behind the red filter and blue
// for the other, in the colours of the dichoptic palette (pure red and pure blue unless the parent set up
// the clinical aids). The sprites are white silhouettes, so the layer colour is all that shows.
#include <memory>

#include "clinical/DichopticPalette.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"

namespace platform {
class SpriteRenderer;
}

class PlaneWars_Layers {
  public:
    // The palette's defaults.
    static constexpr platform::Color kRed = DichopticPalette::kRed;
    static constexpr platform::Color kBlue = DichopticPalette::kBlue;

    // leftRed: the left layer red and the right one blue; otherwise the other way round. Missing layers
    // are skipped. The colours come from the dichoptic palette.
    static void Colour(platform::SpriteRenderer* left, platform::SpriteRenderer* right, bool leftRed);
    static void Show(platform::SpriteRenderer* left, platform::SpriteRenderer* right,
                     const std::shared_ptr<platform::Texture2D>& sprite);
};
