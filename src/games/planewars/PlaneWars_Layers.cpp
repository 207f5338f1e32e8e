#include "games/planewars/PlaneWars_Layers.h"

#include "platform/sprite/SpriteRenderer.h"

void PlaneWars_Layers::Colour(platform::SpriteRenderer* left, platform::SpriteRenderer* right, bool leftRed) {
    if (left) left->color = leftRed ? kRed : kBlue;
    if (right) right->color = leftRed ? kBlue : kRed;
}

void PlaneWars_Layers::Show(platform::SpriteRenderer* left, platform::SpriteRenderer* right,
                            const std::shared_ptr<platform::Texture2D>& sprite) {
    if (left) left->sprite = sprite;
    if (right) right->sprite = sprite;
}
