/*
 * Decodes, checks, repairs, counts and writes UTF-8. Decode holds the rule for what is
 * well-formed; the other readers step through the text by the length it reports, directly or
 * through ForEach. That length is at least 1 even for a bad byte, so those loops end. Append goes
 * the other way, from code point to bytes. No state is kept between calls.
 */
#include "platform/text/Utf8.h"

namespace platform {

Utf8::Char Utf8::Decode(std::string_view s, size_t at) {
    const auto lead = static_cast<unsigned char>(s[at]);
    if (lead < 0x80) return {lead, 1, true};
    // The well-formed sequences by lead byte; the second byte's range is narrower after E0, ED, F0 and F4,
    // which is what keeps out overlong forms, surrogates and values past U+10FFFF.
    size_t trail = 0;
    char32_t cp = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        // 80 to C1 and F5 to FF cannot start a character; C0 and C1 would only begin overlong
        // forms.
        return {kReplacement, 1, false};
    }
    for (size_t k = 1; k <= trail; ++k) {
        if (at + k >= s.size()) return {kReplacement, k, false};
        const auto next = static_cast<unsigned char>(s[at + k]);
        // The length covers only the bytes accepted so far, so the offending byte is decoded
        // afresh: E2 82 41 gives one U+FFFD of length 2, then 'A'.
        if (next < low || next > high) return {kReplacement, k, false};
        // Each trailing byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {cp, trail + 1, true};
}

bool Utf8::Valid(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        Char c = Decode(s, i);
        if (!c.valid) return false;
        i += c.length;
    }
    return true;
}

std::string Utf8::Sanitize(std::string_view s) {
    std::string out;
    // Only a first guess: a single bad byte grows to three.
    out.reserve(s.size());
    ForEach(s, [&](Char c, std::string_view bytes) {
        if (c.valid)
            out.append(bytes);
        else
            out.append(kReplacementBytes);
    });
    return out;
}

size_t Utf8::Length(std::string_view s) {
    size_t count = 0;
    ForEach(s, [&](Char, std::string_view) { ++count; });
    return count;
}

size_t Utf8::LastCharStart(std::string_view s) {
    // Ill-formed subsequences are only found reading forwards; a step back over continuation bytes could
    // land inside one.
    size_t last = 0;
    // For 'a' E2 82 the result is 1, the start of the cut sequence.
    for (size_t i = 0; i < s.size(); i += Decode(s, i).length)
        last = i;
    return last;
}

void Utf8::Append(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // U+1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace platform
