#pragma once
// Breaks coloured runs of text into lines no wider than a width: Chinese, Japanese and Korean text may
// break between any two characters, other text between words; "\n" always breaks. Punctuation that may
// not begin a line ("，", "。", ")", ...) stays with the character before it, and a word wider than the
// whole line is broken between characters. Pure: text widths come from the caller's measure function.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/RichText.h"

namespace platform {

struct LineSegment {
    std::string text;
    Color color;
    int x = 0;  // from the line's left edge
};

struct TextLine {
    std::vector<LineSegment> segments;
    int width = 0;  // without trailing spaces
};

class TextLayout {
  public:
    using Measure = std::function<int(std::string_view)>;

    // `maxWidth` <= 0: no wrapping, only the explicit line breaks.
    static std::vector<TextLine> Wrap(const std::vector<TextRun>& runs, int maxWidth, const Measure& measure);

    // Lines as plain strings, for callers that do not care about colour.
    static std::vector<std::string> LineTexts(const std::vector<TextLine>& lines);

    // True for characters that text may break before and after (ideographs, kana, hangul, full-width forms).
    static bool BreaksAnywhere(char32_t c);
    // True for closing punctuation that must not start a line.
    static bool NoBreakBefore(char32_t c);
};

}  // namespace platform
