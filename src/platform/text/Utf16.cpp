#include "platform/text/Utf16.h"

#include "platform/text/Utf8.h"

namespace platform {

std::u16string Utf16::FromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    Utf8::ForEach(s, [&](Utf8::Char c, std::string_view) {
        char32_t cp = c.codePoint;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    });
    return out;
}

std::string Utf16::ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size() * 3);
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        Utf8::Append(out, cp);  // a lone surrogate becomes U+FFFD
    }
    return out;
}

size_t Utf16::Length(std::string_view utf8) {
    size_t units = 0;
    Utf8::ForEach(utf8, [&](Utf8::Char c, std::string_view) { units += c.codePoint >= 0x10000 ? 2 : 1; });
    return units;
}

std::string Utf16::Left(std::string_view utf8, size_t count) {
    // A character of b bytes gives at least b / 3 units, so the first `count` units lie in the first
    // 3 * count bytes (plus one partly cut character, which then falls beyond them): a long text is not
    // decoded whole for its beginning.
    if (count < utf8.size() / 3) utf8 = utf8.substr(0, 3 * count + 3);
    auto u = FromUtf8(utf8);
    if (count >= u.size()) return ToUtf8(u);
    if (count > 0 && u[count - 1] >= 0xD800 && u[count - 1] <= 0xDBFF) --count;
    return ToUtf8(std::u16string_view(u).substr(0, count));
}

std::string Utf16::Right(std::string_view utf8, size_t count) {
    auto u = FromUtf8(utf8);
    if (count >= u.size()) return ToUtf8(u);
    size_t start = u.size() - count;
    if (u[start] >= 0xDC00 && u[start] <= 0xDFFF) ++start;
    return ToUtf8(std::u16string_view(u).substr(start));
}

}  // namespace platform
