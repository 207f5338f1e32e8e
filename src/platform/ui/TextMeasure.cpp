/*
 * Answers with the height from the measure that is set, or from a character-by-character estimate
 * when there is none; empty text gets 0 without asking either.
 */
#include "platform/ui/TextMeasure.h"

#include <cmath>

#include "platform/text/Utf8.h"
#include "platform/ui/Text.h"

namespace platform {

float TextMeasure::PreferredHeight(const Text& text, float width) {
    if (text.text.empty()) return 0;
    if (const Measure& measure = Current()) return measure(text, width);
    return Estimate(text, width);
}

float TextMeasure::Estimate(const Text& text, float width) {
    if (text.text.empty() || text.fontSize <= 0) return 0;
    const float em = static_cast<float>(text.fontSize);
    int lines = 1;
    float x = 0;
    Utf8::ForEach(text.text, [&](Utf8::Char c, std::string_view) {
        if (c.codePoint == '\n') {
            ++lines;
            x = 0;
            return;
        }
        if (c.codePoint == '\r') return;
        bool wide = c.codePoint >= 0x1100 && !(c.codePoint >= 0x2000 && c.codePoint < 0x2E80);
        float advance = wide ? em : 0.6f * em;
        // x > 0 keeps a character wider than the width from opening an empty line first. At font
        // size 20 and width 30, "abc" advances 12 each, so c wraps: 2 lines, 60 units.
        if (text.overflow != TextOverflow::SingleLine && x > 0 && x + advance > width) {
            ++lines;
            x = 0;
        }
        x += advance;
    });
    return std::ceil(static_cast<float>(lines) * 1.5f * em);
}

}  // namespace platform
