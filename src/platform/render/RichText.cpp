/*
 * Parsing first cuts the text into plain, opening and closing tokens, which are views into the
 * caller's string, and then goes over them twice. The first pass pairs closing tags with opening
 * ones, and the second keeps a stack of colours and writes unpaired tags out as text. Pairing has
 * to finish first, because whether an opening tag counts depends on what comes after it.
 */
#include "platform/render/RichText.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {
namespace {

struct NamedColor {
    std::string_view name;
    unsigned rgb;
};

// The colour names labels are written with, with the values text engines commonly give them.
constexpr std::array<NamedColor, 24> kNamed{{
    {"aqua", 0x00ffff},    {"black", 0x000000},    {"blue", 0x0000ff},      {"brown", 0xa52a2a},
    {"cyan", 0x00ffff},    {"darkblue", 0x0000a0}, {"fuchsia", 0xff00ff},   {"green", 0x008000},
    {"grey", 0x808080},    {"gray", 0x808080},     {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},
    {"magenta", 0xff00ff}, {"maroon", 0x800000},   {"navy", 0x000080},      {"olive", 0x808000},
    {"orange", 0xffa500},  {"purple", 0x800080},   {"red", 0xff0000},       {"silver", 0xc0c0c0},
    {"teal", 0x008080},    {"white", 0xffffff},    {"yellow", 0xffff00},    {"pink", 0xffc0cb},
}};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values, which the bytes of non-ASCII text are
               // where char is signed.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

struct Token {
    enum Kind { Plain, Open, Close } kind;
    std::string_view text;  // the characters as written
    Color color;            // of an opening tag
    // Set by Parse once the tag has its partner; a tag left false is drawn as written.
    bool matched = false;
};

// Text and tag tokens; anything that looks like a tag but is not a well-formed colour tag is plain text.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> out;
    size_t plainStart = 0, i = 0;
    // Emits the text since the last accepted tag, and nothing when two tags touch.
    auto flushPlain = [&](size_t end) {
        if (end > plainStart) out.push_back({Token::Plain, s.substr(plainStart, end - plainStart), {}});
    };
    while (i < s.size()) {
        if (s[i] != '<') {
            ++i;
            continue;
        }
        size_t close = s.find('>', i + 1);
        // Without a '>' ahead no later '<' can be a tag either, so the rest goes out as plain
        // text.
        if (close == std::string_view::npos) break;
        std::string_view inner = s.substr(i + 1, close - i - 1);
        if (EqualsIgnoreCase(inner, "/color")) {
            flushPlain(i);
            out.push_back({Token::Close, s.substr(i, close - i + 1), {}});
            i = plainStart = close + 1;
            continue;
        }
        // The length test leaves "<color=>", which has no value, as plain text.
        if (inner.size() > 6 && EqualsIgnoreCase(inner.substr(0, 6), "color=")) {
            if (auto c = RichText::ParseColor(inner.substr(6))) {
                flushPlain(i);
                out.push_back({Token::Open, s.substr(i, close - i + 1), *c});
                i = plainStart = close + 1;
                continue;
            }
        }
        // Only the '<' is stepped over, not the text up to '>', so in "<b<color=red>" the real tag
        // is still found and "<b" stays plain.
        ++i;
    }
    flushPlain(s.size());
    return out;
}

}  // namespace

std::optional<Color> RichText::ParseColor(std::string_view v) {
    // The length test keeps a lone quote from counting as both ends of a pair.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.empty()) return std::nullopt;
    if (v.front() == '#') {
        std::string_view hex = v.substr(1);
        if (hex.size() != 3 && hex.size() != 6 && hex.size() != 8) return std::nullopt;
        for (char c : hex)
            if (HexDigit(c) < 0) return std::nullopt;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, about 0.502.
        auto byteAt = [&](size_t i) { return (HexDigit(hex[i]) * 16 + HexDigit(hex[i + 1])) / 255.0f; };
        if (hex.size() == 3) {
            // Times 17 doubles the digit, so "#f80" equals "#ff8800": 8 * 17 = 136 = 0x88.
            auto nib = [&](size_t i) { return HexDigit(hex[i]) * 17 / 255.0f; };
            return Color{nib(0), nib(1), nib(2), 1};
        }
        return Color{byteAt(0), byteAt(2), byteAt(4), hex.size() == 8 ? byteAt(6) : 1.0f};
    }
    for (const auto& named : kNamed)
        if (EqualsIgnoreCase(v, named.name))
            return Color{((named.rgb >> 16) & 0xff) / 255.0f, ((named.rgb >> 8) & 0xff) / 255.0f,
                         (named.rgb & 0xff) / 255.0f, 1};
    return std::nullopt;
}

std::vector<TextRun> RichText::Parse(std::string_view text, Color baseColor, bool tags) {
    std::vector<TextRun> runs;
    auto append = [&](std::string_view piece, Color color) {
        if (piece.empty()) return;
        // Unpaired tags split the plain text into several tokens; merging by colour joins them
        // again.
        if (!runs.empty() && runs.back().color == color) {
            runs.back().text += piece;
        } else {
            runs.push_back({std::string(piece), color});
        }
    };
    if (!tags) {
        append(text, baseColor);
        return runs;
    }
    std::vector<Token> tokens = Tokenize(text);
    // Indices of opening tags still waiting; a closing tag takes the latest. In
    // "a<color=red>b<color=blue>c</color>d" blue is paired and red is not, giving "a<color=red>b"
    // in the base colour, "c" in blue and "d" in the base colour.
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Token::Open) {
            open.push_back(i);
        } else if (tokens[i].kind == Token::Close && !open.empty()) {
            tokens[open.back()].matched = true;
            tokens[i].matched = true;
            open.pop_back();
        }
    }
    // The base colour stays at the bottom: only matched tags push and pop, and each pop follows
    // its own push.
    std::vector<Color> colors{baseColor};
    for (const Token& t : tokens) {
        if (t.kind != Token::Plain && t.matched) {
            if (t.kind == Token::Open) {
                colors.push_back(t.color);
            } else {
                colors.pop_back();
            }
            continue;
        }
        append(t.text, colors.back());
    }
    return runs;
}

}  // namespace platform
