/*
 * Walks the column's children in order with a running y, placing each label below the last, then
 * sets the column's height from the total and this object's from that total and the limits. The
 * column's anchors are set first because the measuring depends on its width.
 */
#include "platform/ui/TextStack.h"

#include <algorithm>

#include "platform/object/GameObject.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextMeasure.h"

namespace platform {

void TextStack::SetLayoutNow() {
    RectTransform* col = column.Get();
    auto* own = dynamic_cast<RectTransform*>(transform());
    if (!col || !own) return;
    // The column hangs from the top of its view, as wide as the view.
    col->anchorMin = {0, 1};
    col->anchorMax = {1, 1};
    col->pivot = {0.5f, 1};
    float width = col->GetCanvasRect().width;
    float y = 0;
    bool first = true;
    GameObject* host = col->gameObject();
    for (size_t i = 0; i < host->childCount(); ++i) {
        GameObject* child = host->GetChild(i);
        auto* rt = dynamic_cast<RectTransform*>(child->transform());
        auto* text = child->GetComponent<Text>();
        if (!rt || !text || !child->activeSelf()) continue;
        // The label is stretched across the column, so sizeDelta.x adjusts its width: 400 with -20
        // wraps at 380.
        float height = text->enabled() ? TextMeasure::PreferredHeight(*text, width + rt->sizeDelta.x) : 0;
        if (height <= 0) {
            rt->sizeDelta.y = 0;
            continue;
        }
        // Spacing goes only between labels that take room: heights 30, 0 and 45 with spacing 10
        // give 85.
        if (!first) y += spacing;
        first = false;
        rt->anchorMin = {0, 1};
        rt->anchorMax = {1, 1};
        rt->pivot = {0.5f, 1};
        rt->anchoredPosition = {rt->anchoredPosition.x, -y};
        rt->sizeDelta.y = height;
        y += height;
    }
    col->sizeDelta.y = y;
    float want = y + extra;
    want = std::max(want, minHeight);
    if (maxHeight > 0) want = std::min(want, maxHeight);
    own->sizeDelta.y = want;
}

}  // namespace platform
