#pragma once
// How tall a label's text is when wrapped at a width, in canvas units, for layouts that grow with their
// text. The renderer that draws the labels answers (it breaks the lines the way it draws them); without
// one, an estimate from the font size stands in: ideographs one em wide, other characters 0.6 em, lines
// 1.5 em apart.
#include <functional>

namespace platform {

class Text;

class TextMeasure {
  public:
    using Measure = std::function<float(const Text& text, float width)>;

    static float PreferredHeight(const Text& text, float width);
    static float Estimate(const Text& text, float width);

    // The renderer sets its measure while it exists and clears it when it goes; the newest one answers.
    static void Set(Measure measure, const void* owner) {
        Current() = std::move(measure);
        Owner() = owner;
    }
    static void Clear(const void* owner) {
        if (Owner() != owner) return;
        Current() = nullptr;
        Owner() = nullptr;
    }

  private:
    static Measure& Current() {
        static Measure measure;
        return measure;
    }
    static const void*& Owner() {
        static const void* owner = nullptr;
        return owner;
    }
};

}  // namespace platform
