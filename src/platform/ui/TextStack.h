#pragma once
// A panel that grows with its text: the labels under `column` are stacked top down at the heights their
// texts need (hidden and empty ones take no room), `column` is made as tall as the stack, and this
// object's height becomes the stack's plus `extra` (the room of its title and buttons), within
// [minHeight, maxHeight]. Beyond the maximum the column is taller than its view and scrolls there (a
// scroll view around it). The update failure dialog is laid out this way.
#include "platform/object/Component.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class TextStack : public Component {
  public:
    Ref<RectTransform> column;
    float spacing = 0;
    float extra = 0;
    float minHeight = 0;
    float maxHeight = 0;  // 0: no maximum

    // Lays the stack out now (it also does so every frame before drawing).
    void SetLayoutNow();

    template <class V>
    void Reflect(V& v) {
        v("column", column);
        v("spacing", spacing);
        v("extra", extra);
        v("minHeight", minHeight);
        v("maxHeight", maxHeight);
    }

  protected:
    void OnEnable() override { SetLayoutNow(); }
    void LateUpdate() override { SetLayoutNow(); }
};

}  // namespace platform
