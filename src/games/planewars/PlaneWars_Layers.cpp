#include "games/planewars/PlaneWars_Layers.h"

#include "platform/sprite/SpriteRenderer.h"

void PlaneWars_Layers::Colour(platform::SpriteRenderer* left, platform::SpriteRenderer* right, bool leftRed) {
    // The layers are drawn additively over the scene, so what they blend against is no light at all: a
    // layer at contrast c adds c times its colour to the background under it.
    const auto palette = DichopticPalette::For(platform::Color{0, 0, 0, 1});
    if (left) left->color = leftRed ? palette.red : palette.blue;
    if (right) right->color = leftRed ? palette.blue : palette.red;
}

void PlaneWars_Layers::Show(platform::SpriteRenderer* left, platform::SpriteRenderer* right,
                            const std::shared_ptr<platform::Texture2D>& sprite) {
    if (left) left->sprite = sprite;
    if (right) right->sprite = sprite;
}
