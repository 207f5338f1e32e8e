#pragma once
// One printable A4 page described in millimetres from its top-left corner: text (with the CJK font),
// filled rectangles and lines. Written as a one-page PDF or as a PNG of the same drawing. Failures are
// answered with false and a message.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Vector.h"

namespace platform {

class PageDocument {
  public:
    static constexpr double kWidthMm = 210;
    static constexpr double kHeightMm = 297;

    enum class Align { Left, Center, Right };

    struct Item {
        enum class Kind { Text, Rect, Line } kind = Kind::Rect;
        double x = 0, y = 0, w = 0, h = 0;  // text: top-left and wrapping width; line: from (x, y) to (w, h)
        Color color{0, 0, 0, 1};
        std::string text;
        double sizePt = 10;
        bool bold = false;
        Align align = Align::Left;
        double lineWidthMm = 0.3;
    };

    void Text(double x, double y, double width, std::string text, double sizePt, Color color,
              bool bold = false, Align align = Align::Left);
    void Rect(double x, double y, double w, double h, Color fill);
    void Line(double x1, double y1, double x2, double y2, double widthMm, Color color);

    const std::vector<Item>& items() const { return _items; }

    bool WritePdf(const std::filesystem::path& file, std::string* error = nullptr) const;
    // A PNG of the page at `pxPerMm` pixels per millimetre, on white.
    bool WritePng(const std::filesystem::path& file, double pxPerMm, std::string* error = nullptr) const;

  private:
    std::vector<Item> _items;
};

}  // namespace platform
