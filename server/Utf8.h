#pragma once
// UTF-8 checks for texts that arrive from outside: limits count characters, not bytes, so a Chinese text
// gets the same room as a Latin one.
#include <cstddef>
#include <string_view>

class Utf8 {
  public:
    // Well-formed UTF-8: no stray continuation bytes, overlong forms or surrogates.
    static bool Valid(std::string_view text);
    // The number of code points of a valid text.
    static size_t Length(std::string_view text);
};
