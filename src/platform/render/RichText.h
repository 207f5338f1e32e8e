#pragma once
// Splits a label's text into runs of one colour by its rich-text colour tags: "<color=orange>...</color>",
// "<color=#rrggbb>" and "<color=#rrggbbaa>", nested. A tag that is not closed, a closing tag without an
// opening one and a tag with an unknown colour are ordinary text, so a stray "<" never loses characters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Vector.h"

namespace platform {

struct TextRun {
    std::string text;
    Color color;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class RichText {
  public:
    // Runs in order, neighbours of the same colour merged, no empty runs. With `tags` false the whole
    // text is one run of `baseColor`.
    static std::vector<TextRun> Parse(std::string_view text, Color baseColor, bool tags = true);
    // "red", "orange", ... (case-insensitive), "#rgb", "#rrggbb" or "#rrggbbaa"; quotes around it allowed.
    static std::optional<Color> ParseColor(std::string_view value);
};

}  // namespace platform
