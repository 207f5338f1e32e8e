/*
 * Places children one after another along a main axis and aligns each one separately across it. A
 * first pass settles the sizes and their total, because the starting position depends on the space
 * left over; a second pass places the children.
 */
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

#include "platform/ui/RectTransform.h"

namespace platform {

void HorizontalOrVerticalLayoutGroup::ArrangeAlong(Axis axis, const Rect& area,
                                                   const std::vector<RectTransform*>& children) {
    bool row = axis == Axis::Horizontal;
    float innerW = area.width - padding.horizontal();
    float innerH = area.height - padding.vertical();
    float mainSpace = row ? innerW : innerH;
    float crossSpace = row ? innerH : innerW;
    bool controlMain = row ? childControlWidth : childControlHeight;
    bool controlCross = row ? childControlHeight : childControlWidth;
    float n = static_cast<float>(children.size());
    // The gaps come off before the split: 320 with 3 children and spacing 10 gives (320 - 20) / 3
    // = 100 each.
    float shared = (mainSpace - spacing * (n - 1)) / n;

    std::vector<Vector2> sizes;
    float total = spacing * (n - 1);
    for (auto* child : children) {
        Vector2 size = child->sizeDelta;
        // These references point into the local `size`, so the writes below change what is stored
        // in `sizes`, not the child.
        float& main = row ? size.x : size.y;
        float& cross = row ? size.y : size.x;
        if (controlMain) main = shared;
        if (controlCross) cross = crossSpace;
        total += main;
        sizes.push_back(size);
    }
    float mainAlign = row ? AlignX() : AlignY();
    float crossAlign = row ? AlignY() : AlignX();
    // When the main size is controlled, the total fills the space and alignment shifts nothing;
    // when children overflow, the leftover is negative and the shift goes backwards.
    float pos = (row ? padding.left : padding.top) + (mainSpace - total) * mainAlign;
    for (size_t i = 0; i < children.size(); ++i) {
        Vector2 size = sizes[i];
        float main = row ? size.x : size.y;
        float cross = row ? size.y : size.x;
        float crossPos = (row ? padding.top : padding.left) + (crossSpace - cross) * crossAlign;
        if (row) {
            Place(children[i], pos, crossPos, size);
        } else {
            Place(children[i], crossPos, pos, size);
        }
        pos += main + spacing;
    }
}

}  // namespace platform
