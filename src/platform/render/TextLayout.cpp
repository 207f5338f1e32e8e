#include "platform/render/TextLayout.h"

#include <algorithm>
#include <iterator>

#include "platform/text/Utf8.h"

namespace platform {
namespace {

// Decodes the character at `i` (advancing it) and gives its bytes: an ill-formed subsequence is one
// character, drawn as U+FFFD.
char32_t NextChar(std::string_view s, size_t& i, std::string_view& bytes) {
    Utf8::Char c = Utf8::Decode(s, i);
    bytes = c.valid ? s.substr(i, c.length) : Utf8::kReplacementBytes;
    i += c.length;
    return c.codePoint;
}

bool IsSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000;
}

// One unbreakable piece of a line: a word (with the spaces after it), or one CJK character (with the
// closing punctuation after it).
struct Piece {
    std::string text;
    size_t run;
    bool newline = false;
    int trailingSpaceBytes = 0;
};

std::vector<Piece> Split(const std::vector<TextRun>& runs) {
    std::vector<Piece> pieces;
    bool open = false;  // the last piece is a word that may still grow
    for (size_t r = 0; r < runs.size(); ++r) {
        std::string_view s = runs[r].text;
        size_t i = 0;
        while (i < s.size()) {
            std::string_view bytes;
            char32_t c = NextChar(s, i, bytes);
            if (c == '\r') continue;
            if (c == '\n') {
                pieces.push_back({"", r, true, 0});
                open = false;
                continue;
            }
            bool sameRun = !pieces.empty() && pieces.back().run == r;
            if (IsSpace(c)) {
                if (!pieces.empty() && !pieces.back().newline && sameRun) {
                    pieces.back().text += bytes;
                    pieces.back().trailingSpaceBytes += static_cast<int>(bytes.size());
                } else {
                    pieces.push_back({std::string(bytes), r, false, static_cast<int>(bytes.size())});
                }
                open = false;
                continue;
            }
            bool canAttach =
                !pieces.empty() && !pieces.back().newline && pieces.back().trailingSpaceBytes == 0;
            if (TextLayout::NoBreakBefore(c) && canAttach && sameRun) {
                pieces.back().text += bytes;
                continue;
            }
            if (TextLayout::BreaksAnywhere(c)) {
                pieces.push_back({std::string(bytes), r, false, 0});
                open = false;
                continue;
            }
            if (open && canAttach && sameRun) {
                pieces.back().text += bytes;
            } else {
                pieces.push_back({std::string(bytes), r, false, 0});
                open = true;
            }
        }
        open = false;
    }
    return pieces;
}

// Characters of a piece, for breaking a word that is wider than the whole line.
std::vector<std::string> CharsOf(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        std::string_view bytes;
        NextChar(s, i, bytes);
        out.emplace_back(bytes);
    }
    return out;
}

class LineBuilder {
  public:
    LineBuilder(const std::vector<TextRun>& runs, const TextLayout::Measure& measure)
        : _runs(runs), _measure(measure) {}

    int width() const { return _width; }
    bool empty() const { return _line.segments.empty(); }

    // Adds `text` of run `run`; the last `trailing` bytes are spaces that do not count at the line's end.
    void Add(const std::string& text, size_t run, int trailing) {
        if (text.empty()) return;
        if (_line.segments.empty() && trailing == static_cast<int>(text.size())) return;  // leading spaces
        int full = _measure(text);
        int visible =
            trailing > 0 ? _measure(std::string_view(text).substr(0, text.size() - trailing)) : full;
        if (!_line.segments.empty() && _lastRun == run) {
            _line.segments.back().text += text;
        } else {
            _line.segments.push_back({text, _runs[run].color, _advance});
        }
        _lastRun = run;
        _width = _advance + visible;
        _advance += full;
    }
    int WidthIfAdded(const std::string& text, int trailing) const {
        int visible = trailing > 0 ? _measure(std::string_view(text).substr(0, text.size() - trailing))
                                   : _measure(text);
        if (_line.segments.empty() && trailing == static_cast<int>(text.size())) return _width;
        return _advance + visible;
    }
    void Finish(std::vector<TextLine>& out) {
        _line.width = _width;
        // Spaces at the end of a line are not drawn either.
        if (!_line.segments.empty()) {
            auto& last = _line.segments.back().text;
            while (!last.empty() && last.back() == ' ')
                last.pop_back();
        }
        out.push_back(std::move(_line));
        _line = {};
        _width = _advance = 0;
        _lastRun = static_cast<size_t>(-1);
    }

  private:
    const std::vector<TextRun>& _runs;
    const TextLayout::Measure& _measure;
    TextLine _line;
    int _width = 0, _advance = 0;
    size_t _lastRun = static_cast<size_t>(-1);
};

}  // namespace

bool TextLayout::BreaksAnywhere(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // CJK radicals, punctuation, kana, ideographs
           (c >= 0xAC00 && c <= 0xD7AF) ||  // hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // CJK compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x3FFFF);  // supplementary ideographs
}

bool TextLayout::NoBreakBefore(char32_t c) {
    // Closing marks of Latin and Chinese text, and the full stop, comma, ellipsis and prolonged-sound forms.
    static constexpr char32_t kClosing[] = {',',    '.',    '!',    '?',    ';',    ':',    ')',    ']',
                                            '}',    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1B,
                                            0xFF1A, 0xFF09, 0xFF3D, 0xFF5D, 0x300D, 0x300F, 0x3011, 0x3009,
                                            0x300B, 0x2019, 0x201D, 0x2026, 0x00B7, 0x30FC};
    return std::find(std::begin(kClosing), std::end(kClosing), c) != std::end(kClosing);
}

std::vector<TextLine> TextLayout::Wrap(const std::vector<TextRun>& runs, int maxWidth,
                                       const Measure& measure) {
    std::vector<TextLine> lines;
    LineBuilder line(runs, measure);
    bool any = false;
    for (const Piece& p : Split(runs)) {
        any = true;
        if (p.newline) {
            line.Finish(lines);
            continue;
        }
        if (maxWidth <= 0 || line.WidthIfAdded(p.text, p.trailingSpaceBytes) <= maxWidth) {
            line.Add(p.text, p.run, p.trailingSpaceBytes);
            continue;
        }
        if (!line.empty()) line.Finish(lines);
        std::string_view word = std::string_view(p.text).substr(0, p.text.size() - p.trailingSpaceBytes);
        if (measure(word) <= maxWidth) {
            line.Add(p.text, p.run, p.trailingSpaceBytes);
            continue;
        }
        // Wider than a whole line: break it between characters.
        auto chars = CharsOf(p.text);
        for (size_t k = 0; k < chars.size(); ++k) {
            bool space = chars[k] == " ";
            int trailing = space ? static_cast<int>(chars[k].size()) : 0;
            if (!line.empty() && !space && line.WidthIfAdded(chars[k], 0) > maxWidth) line.Finish(lines);
            line.Add(chars[k], p.run, trailing);
        }
    }
    if (any) line.Finish(lines);
    return lines;
}

std::vector<std::string> TextLayout::LineTexts(const std::vector<TextLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) {
        std::string s;
        for (const auto& seg : l.segments)
            s += seg.text;
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace platform
