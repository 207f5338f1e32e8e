#pragma once
// The two colour layers every plane and enemy is drawn as: pure red for the eye behind the red filter and
// pure blue for the other. The sprites are white silhouettes, so the layer colour is all that shows.
#include <memory>

#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"

namespace platform {
class SpriteRenderer;
}

class PlaneWars_Layers {
  public:
    static constexpr platform::Color kRed{1, 0, 0, 1};
    static constexpr platform::Color kBlue{0, 0, 1, 1};

    // leftRed: the left layer red and the right one blue; otherwise the other way round. Missing layers
    // are skipped.
    static void Colour(platform::SpriteRenderer* left, platform::SpriteRenderer* right, bool leftRed);
    static void Show(platform::SpriteRenderer* left, platform::SpriteRenderer* right,
                     const std::shared_ptr<platform::Texture2D>& sprite);
};
