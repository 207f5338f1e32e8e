#pragma once
// Texts are UTF-8 here, but lengths and indices of the app's texts count UTF-16 code units, as the
// stored data and the screens expect. These helpers convert between the two; UTF-8 is read by Utf8's
// decoder, so ill-formed bytes become U+FFFD by its rule.
#include <string>
#include <string_view>

namespace platform {

class Utf16 {
  public:
    static std::u16string FromUtf8(std::string_view s);  // invalid bytes become U+FFFD
    static std::string ToUtf8(std::u16string_view s);    // lone surrogates become U+FFFD
    static size_t Length(std::string_view utf8);         // of FromUtf8(utf8)
    // The first / last `count` code units (a split surrogate pair is dropped whole), always well-formed.
    static std::string Left(std::string_view utf8, size_t count);
    static std::string Right(std::string_view utf8, size_t count);
};

}  // namespace platform
