/*
 * Works out canvas rectangles by walking up the parents until a canvas or a parentless object
 * supplies the reference rectangle. GetCanvasRect and ParentRectOf call each other on the way and
 * store nothing, so a changed ancestor shows in the next query. The setters run the same
 * arithmetic backwards.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/ui/Canvas.h"

namespace platform {

Canvas::ScreenMapping Canvas::MappingFor(int screenWidth, int screenHeight) {
    ScreenMapping m;
    float w = static_cast<float>(std::max(1, screenWidth));
    float h = static_cast<float>(std::max(1, screenHeight));
    // The smaller ratio lets the whole reference area fit: ratios 2 and 1.5 give scale 1.5, and
    // the spare width is split into equal margins.
    m.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
    m.offsetX = (w - kReferenceWidth * m.scale) / 2;
    m.offsetY = (h - kReferenceHeight * m.scale) / 2;
    m.screenHeight = h;
    return m;
}

Rect RectTransform::ParentRectOf(const GameObject* object) {
    const GameObject* parent = object ? object->parent() : nullptr;
    if (!parent || object->GetComponent<Canvas>()) return Canvas::ReferenceRect();
    if (auto* rt = dynamic_cast<const RectTransform*>(parent->transform())) return rt->GetCanvasRect();
    return ParentRectOf(parent);
}

Rect RectTransform::GetCanvasRect() const {
    const GameObject* go = gameObject();
    if (go && go->GetComponent<Canvas>()) return Canvas::ReferenceRect();
    Rect p = ParentRectOf(go);
    float minX = p.x + p.width * anchorMin.x, minY = p.y + p.height * anchorMin.y;
    float maxX = p.x + p.width * anchorMax.x, maxY = p.y + p.height * anchorMax.y;
    float w = (maxX - minX) + sizeDelta.x;
    float h = (maxY - minY) + sizeDelta.y;
    // Parent 0 to 200, both anchors 0.5, position 10 and width 100 put the pivot at 110 and, with
    // pivot 0.5, the left edge at 60; scale 2 moves that edge to 10.
    float pivotX = minX + (maxX - minX) * pivot.x + anchoredPosition.x;
    float pivotY = minY + (maxY - minY) * pivot.y + anchoredPosition.y;
    w *= localScale.x;
    h *= localScale.y;
    return {pivotX - w * pivot.x, pivotY - h * pivot.y, w, h};
}

Vector2 RectTransform::canvasPosition() const {
    Rect r = GetCanvasRect();
    return {r.x + r.width * pivot.x, r.y + r.height * pivot.y};
}

void RectTransform::SetCanvasPosition(Vector2 point) {
    Vector2 now = canvasPosition();
    // The pivot follows the anchored position one to one, so adding the difference is enough
    // whatever the anchors are.
    anchoredPosition = anchoredPosition + (point - now);
}

void RectTransform::SetCanvasRect(const Rect& rect) {
    // The size is divided by the scale below, so a zero scale leaves the layout as it was.
    if (localScale.x == 0 || localScale.y == 0) return;
    Rect p = ParentRectOf(gameObject());
    if (gameObject() && gameObject()->GetComponent<Canvas>()) return;  // a canvas always fills the screen
    float minX = p.x + p.width * anchorMin.x, minY = p.y + p.height * anchorMin.y;
    float maxX = p.x + p.width * anchorMax.x, maxY = p.y + p.height * anchorMax.y;
    // Solves GetCanvasRect for its inputs: the scale is undone first, then the span between the
    // anchors is taken off.
    sizeDelta = {rect.width / localScale.x - (maxX - minX), rect.height / localScale.y - (maxY - minY)};
    anchoredPosition = {rect.x + rect.width * pivot.x - (minX + (maxX - minX) * pivot.x),
                        rect.y + rect.height * pivot.y - (minY + (maxY - minY) * pivot.y)};
}

RectTransform* RectTransform::Place(GameObject* object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                                    Vector2 position, Vector2 size) {
    auto* rt = object->ReplaceTransform<RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->pivot = pivot;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

}  // namespace platform
