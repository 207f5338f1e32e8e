#pragma once
// The one UTF-8 decoder of the code base, with one rule for bad bytes wherever text comes from (files, the
// network, the user, the server's requests): a well-formed sequence is its character, and each maximal
// ill-formed subsequence (the longest start of a well-formed sequence, or a byte that cannot start one) is
// one U+FFFD, as Unicode recommends. Overlong forms, surrogates and values past U+10FFFF are ill-formed.
// Standard library only, so that the server links it without the rest of the platform.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class Utf8 {
  public:
    static constexpr char32_t kReplacement = 0xFFFD;
    static constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";

    // One character: its code point (U+FFFD when ill-formed) and how many bytes it took (1 to 4).
    struct Char {
        char32_t codePoint;
        size_t length;
        bool valid;
    };

    // The character that starts at byte `at`, which must be inside `s`.
    static Char Decode(std::string_view s, size_t at);
    static bool Valid(std::string_view s);
    // `s` with every ill-formed subsequence replaced by U+FFFD; the result is always valid.
    static std::string Sanitize(std::string_view s);
    // The number of characters, each ill-formed subsequence counting as one.
    static size_t Length(std::string_view s);
    // The byte where the last character of `s` starts; 0 for an empty text.
    static size_t LastCharStart(std::string_view s);
    // Appends the UTF-8 form of `cp`; a surrogate or a value past U+10FFFF appends U+FFFD.
    static void Append(std::string& out, char32_t cp);

    // Calls fn(Char, bytes) for each character of `s`, `bytes` being the character's own bytes in `s`.
    template <class Fn>
    static void ForEach(std::string_view s, Fn&& fn) {
        for (size_t i = 0; i < s.size();) {
            Char c = Decode(s, i);
            fn(c, s.substr(i, c.length));
            i += c.length;
        }
    }
};

}  // namespace platform
