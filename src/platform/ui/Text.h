#pragma once
// A text label. Rich-text colour tags ("<color=orange>...</color>") are part of the text. Whatever the
// overflow mode, a label never paints outside its rectangle.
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

// What a label does with text that does not fit its rectangle.
enum class TextOverflow {
    Wrap = 0,        // lines wrap at the width; lines below the rectangle are cut off
    Truncate = 1,    // lines wrap; the last line that fits ends in "…" when more would follow
    Shrink = 2,      // the font gets smaller (down to `minFontSize`) until the wrapped text fits
    SingleLine = 3,  // one line, never wrapped; while editing, the end with the caret stays in view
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
    TextOverflow overflow = TextOverflow::Wrap;
    int minFontSize = 16;  // the smallest size Shrink goes down to

    // Editing state that an input field sets on its label while it has the focus; not kept in files.
    bool editing = false;          // keep the end of the text in view (SingleLine) or the last line (Wrap)
    bool caretShown = false;       // draw the caret after the last character (blinking is the field's)
    size_t compositionLength = 0;  // the text's last bytes are an unfinished input-method composition
    // Canvas units a wrapped text taller than its rectangle is scrolled from where it shows by itself
    // (its end while editing, its beginning otherwise), towards the other end.
    float scrollOffset = 0;

    template <class V>
    void Reflect(V& v) {
        v("text", text);
        v("fontSize", fontSize);
        v("color", color);
        v("alignment", alignment);
        v("richText", richText);
        v("bold", bold);
        v("raycastTarget", raycastTarget);
        v("overflow", overflow);
        v("minFontSize", minFontSize);
    }

    void DescribeForAutomation(Json& out) const override { out["text"] = text; }
    bool SetFromAutomation(const Json& value) override {
        if (!value.is_string()) return false;
        text = value.get<std::string>();
        return true;
    }
};

}  // namespace platform
