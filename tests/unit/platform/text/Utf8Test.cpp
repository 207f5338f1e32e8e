/*
 * Checks the UTF-8 decoder, encoder and sanitizer against one table of byte strings, and checks
 * that the UTF-16 helpers agree with them. Each table row goes through ForEach, Valid, Length,
 * Sanitize and a trip through UTF-16, so a function that splits ill-formed bytes differently from
 * the rest fails on that row. The remaining tests take functions singly: Append and Decode over
 * the scalar values, stepping back from the end, and cutting by UTF-16 code units. The tests share
 * no mutable state and can run in any order.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <ostream>
#include <vector>

#include "CaseNames.h"
#include "platform/text/Utf16.h"

using namespace platform;

namespace {

constexpr char32_t R = Utf8::kReplacement;

struct DecodeCase {
    const char* name;
    std::string bytes;
    // A sequence that starts well and is then cut counts once: E4 B8 before 'a' gives {R, 'a'}.
    // Bytes that cannot belong to a sequence count singly: C0 AF gives {R, R}.
    std::vector<char32_t> chars;  // what the decoder reads, U+FFFD for each ill-formed subsequence
    // Stored apart from chars because a U+FFFD there proves nothing: the bytes EF BF BD are
    // well-formed and decode to it too.
    bool valid;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name instead of
// dumping the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Utf8DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8DecodeTest, ReadsEachCharacterByOneRule) {
    const DecodeCase& c = GetParam();
    std::vector<char32_t> chars;
    std::string expectedSanitized;
    size_t bytesSeen = 0;
    Utf8::ForEach(c.bytes, [&](Utf8::Char ch, std::string_view bytes) {
        chars.push_back(ch.codePoint);
        EXPECT_EQ(bytes.size(), ch.length);
        EXPECT_GE(ch.length, 1u);
        // U+FFFD comes out both for bad bytes and for its own correct encoding, so only the source
        // bytes can tell which of the two a valid flag belongs to.
        EXPECT_EQ(ch.valid, ch.codePoint != R || bytes == Utf8::kReplacementBytes);
        bytesSeen += ch.length;
        // Re-encoding what was decoded gives an expectation for Sanitize that does not come from
        // Sanitize itself.
        Utf8::Append(expectedSanitized, ch.codePoint);
    });
    EXPECT_EQ(chars, c.chars);
    // With every length at least 1, a matching sum means that no byte was skipped or counted
    // twice.
    EXPECT_EQ(bytesSeen, c.bytes.size());
    EXPECT_EQ(Utf8::Valid(c.bytes), c.valid);
    EXPECT_EQ(Utf8::Length(c.bytes), c.chars.size());

    std::string sanitized = Utf8::Sanitize(c.bytes);
    EXPECT_EQ(sanitized, expectedSanitized);
    EXPECT_TRUE(Utf8::Valid(sanitized));
    if (c.valid) {
        EXPECT_EQ(sanitized, c.bytes);
    }

    // The UTF-16 side reads by the same rule.
    std::u16string units = Utf16::FromUtf8(c.bytes);
    // The length is counted from the UTF-8 bytes directly, so it has to match the real conversion,
    // with two units for a character past U+FFFF and one for each replacement.
    EXPECT_EQ(Utf16::Length(c.bytes), units.size());
    EXPECT_EQ(Utf16::ToUtf8(units), sanitized);
}

// The rows sit on the edges of each sequence length, then cover ill-formed input. Some literals
// are split in two because a hex escape takes in all the hex digits after it: "\xBFb" would be one
// escape. The row with an embedded zero passes its length, or the string would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8DecodeTest,
    ::testing::Values(
        DecodeCase{"Empty", "", {}, true}, DecodeCase{"Ascii", "a\x7F", {'a', 0x7F}, true},
        DecodeCase{"Nul", std::string("a\0b", 3), {'a', 0, 'b'}, true},
        DecodeCase{"TwoBytes", "\xC2\x80\xC3\xA9\xDF\xBF", {0x80, 0xE9, 0x7FF}, true},
        DecodeCase{"ThreeBytes", "\xE0\xA0\x80\xE4\xB8\xAD\xEF\xBF\xBF", {0x800, 0x4E2D, 0xFFFF}, true},
        DecodeCase{"AroundSurrogates", "\xED\x9F\xBF\xEE\x80\x80", {0xD7FF, 0xE000}, true},
        DecodeCase{"FourBytes",
                   "\xF0\x90\x80\x80\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF",
                   {0x10000, 0x1F600, 0x10FFFF},
                   true},
        DecodeCase{"ReplacementItself", "\xEF\xBF\xBD", {R}, true},
        DecodeCase{"StrayContinuations",
                   "a\x80\xBF"
                   "b",
                   {'a', R, R, 'b'},
                   false},
        DecodeCase{"NeverLeadBytes", "\xC0\xC1\xF5\xF8\xFE\xFF", {R, R, R, R, R, R}, false},
        DecodeCase{"OverlongTwoBytes", "\xC0\xAF", {R, R}, false},
        DecodeCase{"OverlongThreeBytes", "\xE0\x80\xAF", {R, R, R}, false},
        DecodeCase{"OverlongFourBytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}, false},
        DecodeCase{"Surrogate", "\xED\xA0\x80", {R, R, R}, false},
        DecodeCase{"SurrogatePairAsUtf8", "\xED\xA0\xBD\xED\xB8\x80", {R, R, R, R, R, R}, false},
        DecodeCase{"PastU10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, false},
        DecodeCase{"LeadThenAscii",
                   "\xE4"
                   "a",
                   {R, 'a'},
                   false},
        DecodeCase{"CutThreeBytesThenAscii",
                   "\xE4\xB8"
                   "a",
                   {R, 'a'},
                   false},
        DecodeCase{"CutFourBytesThenLead", "\xF0\x9F\x98\xE4\xB8\xAD", {R, 0x4E2D}, false},
        DecodeCase{"CutTwoBytesAtEnd", "a\xC3", {'a', R}, false},
        DecodeCase{"CutThreeBytesAtEnd", "a\xE4\xB8", {'a', R}, false},
        DecodeCase{"CutFourBytesAtEnd", "a\xF0\x9F\x98", {'a', R}, false},
        // Unicode's own example of maximal subparts.
        DecodeCase{"UnicodeExample",
                   "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                   {'a', R, R, R, 'b', R, 'c', R, R, 'd'},
                   false}),
    test::ByName());

TEST(Utf8, EveryScalarValueRoundTrips) {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are no scalar values; Append turns them into U+FFFD, so they could not come
        // back unchanged.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string bytes;
        Utf8::Append(bytes, cp);
        Utf8::Char c = Utf8::Decode(bytes, 0);
        // ASSERT rather than EXPECT, so a broken encoder stops at the first code point instead of
        // reporting over a million.
        ASSERT_TRUE(c.valid) << std::hex << static_cast<uint32_t>(cp);
        ASSERT_EQ(c.codePoint, cp);
        ASSERT_EQ(c.length, bytes.size());
        // Pins the shortest form: 0x7F takes one byte, 0x80 two, 0x800 three and 0x10000 four.
        ASSERT_EQ(c.length, cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
    }
}

TEST(Utf8, AppendWritesReplacementForWhatIsNoCharacter) {
    // Both ends of the surrogate range, the first value past U+10FFFF, and the largest value the
    // type holds.
    for (char32_t cp : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        std::string out;
        Utf8::Append(out, cp);
        EXPECT_EQ(out, Utf8::kReplacementBytes) << std::hex << static_cast<uint32_t>(cp);
    }
}

TEST(Utf8, LastCharStartStepsBackOneCharacter) {
    EXPECT_EQ(Utf8::LastCharStart(""), 0u);
    EXPECT_EQ(Utf8::LastCharStart("ab"), 1u);
    EXPECT_EQ(Utf8::LastCharStart("a中"), 1u);
    EXPECT_EQ(Utf8::LastCharStart("中\xF0\x9F\x98\x80"), 3u);
    // A cut sequence at the end is one character, and so is each stray continuation byte.
    EXPECT_EQ(Utf8::LastCharStart("a\xE4\xB8"), 1u);
    // The character takes bytes 0 to 2 and the stray bytes are 3 and 4, so the last one starts at
    // 4.
    EXPECT_EQ(Utf8::LastCharStart("中\x80\x80"), 4u);
}

TEST(Utf16, CountsAndCutsCodeUnits) {
    const std::string text = "a\xF0\x9F\x98\x80中";  // 'a', a pair, one unit
    EXPECT_EQ(Utf16::Length(text), 4u);
    EXPECT_EQ(Utf16::Left(text, 2), "a");  // the pair is not split
    EXPECT_EQ(Utf16::Left(text, 3), "a\xF0\x9F\x98\x80");
    // Two units from the end would begin at the pair's second half, so the pair is dropped whole
    // and one unit remains.
    EXPECT_EQ(Utf16::Right(text, 2), "中");
    EXPECT_EQ(Utf16::Right(text, 3), "\xF0\x9F\x98\x80中");
    // Ill-formed bytes come out as U+FFFD whether the text is cut or not.
    EXPECT_EQ(Utf16::Left("a\x80", 1), "a");
    EXPECT_EQ(Utf16::Left("a\x80", 2), "a\xEF\xBF\xBD");
    // The beginning of a long text cuts where the whole text would: every count over a mix of one-, two-,
    // three- and four-byte characters and a stray byte.
    std::string mixed;
    // Each round adds 11 bytes and 6 UTF-16 units, so the text comes to 220 bytes and 120 units.
    for (int i = 0; i < 20; ++i)
        mixed += "a\xC3\xA9\xF0\x9F\x98\x80中\x80";
    std::u16string whole = Utf16::FromUtf8(mixed);
    for (size_t n = 0; n <= whole.size() + 1; ++n) {
        size_t keep = std::min(n, whole.size());
        // A cut just after a high surrogate backs off by one. With n = 3 the last kept unit would
        // be the first half of the pair at index 2, so two units stay.
        if (keep > 0 && keep < whole.size() && whole[keep - 1] >= 0xD800 && whole[keep - 1] <= 0xDBFF) --keep;
        ASSERT_EQ(Utf16::Left(mixed, n), Utf16::ToUtf8(whole.substr(0, keep))) << n;
    }
    // Asking for more units than there are returns the whole text, with the bad byte still
    // replaced.
    EXPECT_EQ(Utf16::Right("\x80"
                           "a",
                           5),
              "\xEF\xBF\xBD"
              "a");
    // A high surrogate without its partner becomes U+FFFD, and the letter after it is kept.
    EXPECT_EQ(Utf16::ToUtf8(u"a\xD800"
                            "b"),
              "a\xEF\xBF\xBD"
              "b");
}

}  // namespace
