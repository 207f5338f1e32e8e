#pragma once
// A text label. Rich-text colour tags ("<color=orange>...</color>") are part of the text.
#include <string>

#include "platform/base/Json.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Component {
  public:
    std::string text;
    int fontSize = 28;
    Color color{0.2f, 0.2f, 0.2f, 1};
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool richText = true;
    bool bold = false;
    // Labels let taps through to the control under them unless asked otherwise.
    bool raycastTarget = false;

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("fontSize", fontSize);
        v("color", color);
        v("alignment", alignment);
        v("richText", richText);
        v("bold", bold);
        v("raycastTarget", raycastTarget);
    }

    void DescribeForAutomation(Json& out) const override { out["text"] = text; }
    bool SetFromAutomation(const Json& value) override {
        if (!value.is_string()) return false;
        text = value.get<std::string>();
        return true;
    }
};

}  // namespace platform
