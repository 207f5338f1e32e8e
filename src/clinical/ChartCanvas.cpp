/*
 * Draws by creating child objects: Box and Label each get a placed rectangle from Child, then add
 * the component that shows in it. They share one counter that numbers the object names. Clear
 * destroys all children of the container, whoever made them, and starts the count again. Without a
 * container all three do nothing.
 */
#include "clinical/ChartCanvas.h"

#include <vector>

#include "platform/object/Objects.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

void ChartCanvas::Clear() {
    if (!_container) return;
    // The children are gathered first, because destroying them inside the index loop would change
    // the count and positions it walks by.
    std::vector<platform::GameObject*> children;
    for (size_t i = 0; i < _container->childCount(); ++i)
        children.push_back(_container->GetChild(i));
    for (auto* child : children)
        platform::DestroyImmediate(child);
    _count = 0;
}

platform::GameObject* ChartCanvas::Child(const std::string& name, float x, float y, float width,
                                         float height) {
    auto* object = platform::GameObject::Create(name + std::to_string(_count++), _container);
    auto* rect = object->ReplaceTransform<platform::RectTransform>();
    // With both anchors and the pivot at the lower left, x and y place the rectangle's own corner
    // and sizeDelta is its full size.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->pivot = {0, 0};
    rect->anchoredPosition = {x, y};
    rect->sizeDelta = {width, height};
    return object;
}

void ChartCanvas::Box(float x, float y, float width, float height, platform::Color color, float radius) {
    if (!_container) return;
    auto* image = Child("Box", x, y, width, height)->AddComponent<platform::Image>();
    image->color = color;
    image->cornerRadius = radius;
    image->raycastTarget = false;
}

void ChartCanvas::Label(float x, float y, float width, const std::string& text, int fontSize,
                        platform::Color color, platform::TextAnchor alignment) {
    if (!_container) return;
    // A font size of 20 gives a height of 30, so a label at y = 100 spans 85 to 115.
    const float height = static_cast<float>(fontSize) * 1.5f;
    auto* label =
        Child("Label", x - width / 2, y - height / 2, width, height)->AddComponent<platform::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->color = color;
    label->alignment = alignment;
    label->richText = false;
}

// 0xFF8000 gives red 1, green 128/255 (about 0.5) and blue 0; alpha is fixed at 1.
platform::Color ChartCanvas::Hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, 1};
}
