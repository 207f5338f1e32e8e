// The UTF-8 decoder and what reads text through it: the UTF-16 conversions and the line breaker.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/render/RichText.h"
#include "platform/render/TextLayout.h"
#include "platform/text/Utf16.h"
#include "platform/text/Utf8.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view s(reinterpret_cast<const char*>(data), size);

    size_t count = 0, bytes = 0, last = 0;
    bool allValid = true;
    Utf8::ForEach(s, [&](Utf8::Char c, std::string_view own) {
        FUZZ_CHECK(c.length >= 1 && c.length <= 4 && own.size() == c.length);
        if (c.valid) {
            std::string again;
            Utf8::Append(again, c.codePoint);
            FUZZ_CHECK(again == own);
        } else {
            // A maximal ill-formed subsequence is never longer than the start of a four-byte sequence.
            FUZZ_CHECK(c.codePoint == Utf8::kReplacement && c.length <= 3);
            allValid = false;
        }
        last = bytes;
        bytes += c.length;
        ++count;
    });
    FUZZ_CHECK(bytes == s.size());
    FUZZ_CHECK(Utf8::Length(s) == count);
    FUZZ_CHECK(Utf8::LastCharStart(s) == last);
    FUZZ_CHECK(Utf8::Valid(s) == allValid);

    const std::string clean = Utf8::Sanitize(s);
    FUZZ_CHECK(Utf8::Valid(clean));
    FUZZ_CHECK(Utf8::Length(clean) == count);
    FUZZ_CHECK(allValid == (clean == s));

    const std::u16string units = Utf16::FromUtf8(s);
    FUZZ_CHECK(Utf16::Length(s) == units.size());
    FUZZ_CHECK(Utf16::ToUtf8(units) == clean);
    const size_t cut = size > 0 ? data[0] % (units.size() + 2) : 0;
    FUZZ_CHECK(Utf16::Length(Utf16::Left(clean, cut)) <= cut);
    FUZZ_CHECK(Utf16::Length(Utf16::Right(clean, cut)) <= cut);

    // The line breaker hands on only well-formed text, whatever it was given.
    auto measure = [](std::string_view text) { return static_cast<int>(Utf8::Length(text)) * 10; };
    const int width = size > 1 ? data[1] % 200 : 0;
    for (const TextLine& line : TextLayout::Wrap(RichText::Parse(s, Color{}), width, measure))
        for (const LineSegment& segment : line.segments)
            FUZZ_CHECK(Utf8::Valid(segment.text));
    return 0;
}
