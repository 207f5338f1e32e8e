/*
 * Checks how coloured runs are wrapped into lines and where each segment lands. The layout takes
 * its measuring function as an argument, so most tests pass a fake one with fixed widths and can
 * state exact breaks and positions. The last test measures with a real font and checks only the
 * limits and that no text is lost.
 */
#include "platform/render/TextLayout.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include "platform/render/FontLibrary.h"
#include "platform/text/Utf8.h"

using namespace platform;

namespace {

// Every character 10 pixels wide, a space 4.
int FakeMeasure(std::string_view s) {
    int w = 0;
    Utf8::ForEach(s, [&](Utf8::Char c, std::string_view) { w += c.codePoint == ' ' ? 4 : 10; });
    return w;
}

// Wraps one run in the default colour and returns just the text of each line, for tests that don't
// look at colours or positions.
std::vector<std::string> WrapPlain(std::string_view text, int width) {
    return TextLayout::LineTexts(TextLayout::Wrap({{std::string(text), Color{}}}, width, FakeMeasure));
}

TEST(TextLayout, BreaksChineseBetweenAnyCharacters) {
    // Three characters make exactly 30, so a line as wide as the limit still fits.
    EXPECT_EQ(WrapPlain("一二三四五六七", 30), (std::vector<std::string>{"一二三", "四五六", "七"}));
}

TEST(TextLayout, BreaksLatinBetweenWords) {
    // "ab cd" is 44 wide; another space and "efgh" would make 88, over 60. The space at the break
    // belongs to neither line.
    EXPECT_EQ(WrapPlain("ab cd efgh", 60), (std::vector<std::string>{"ab cd", "efgh"}));
    // A word wider than the line is cut between characters.
    EXPECT_EQ(WrapPlain("abcdefgh", 30), (std::vector<std::string>{"abc", "def", "gh"}));
}

TEST(TextLayout, KeepsClosingPunctuationWithThePreviousCharacter) {
    // The first three characters would fill the line, but the comma may not start the next one, so
    // the third moves down with it.
    EXPECT_EQ(WrapPlain("一二三，四", 30), (std::vector<std::string>{"一二", "三，四"}));
}

TEST(TextLayout, ExplicitBreaksAndNoWrapping) {
    // Width 0 turns wrapping off, yet a newline still breaks.
    EXPECT_EQ(WrapPlain("一二\n三", 0), (std::vector<std::string>{"一二", "三"}));
    EXPECT_EQ(WrapPlain("a\n\nb", 100), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(WrapPlain("一二三四五六七", 0), (std::vector<std::string>{"一二三四五六七"}));
    // Empty text gives no lines, not one empty line.
    EXPECT_TRUE(WrapPlain("", 100).empty());
}

TEST(TextLayout, IllFormedBytesAreOneReplacementCharacterEach) {
    // A cut sequence is one character and a stray continuation byte another; both are drawn as U+FFFD.
    EXPECT_EQ(WrapPlain("a\xE4\xB8 b\x80", 0), (std::vector<std::string>{"a\xEF\xBF\xBD b\xEF\xBF\xBD"}));
    // Each lead byte ends the cut sequence before it, giving three replacements of 10; two fit in
    // 20.
    EXPECT_EQ(WrapPlain("\xE4\xB8\xE4\xB8\xE4\xB8", 20),
              (std::vector<std::string>{"\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
}

TEST(TextLayout, MixedScriptsAndColoursKeepTheirPositions) {
    std::vector<TextRun> runs{
        {"得分", Color{0, 0, 0, 1}}, {"12", Color{1, 0, 0, 1}}, {"分", Color{0, 0, 0, 1}}};
    auto lines = TextLayout::Wrap(runs, 1000, FakeMeasure);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].segments.size(), 3u);
    EXPECT_EQ(lines[0].segments[1].text, "12");
    // The first segment is two characters, 20 wide; "12" adds 20 and the last character 10, giving
    // 40 and 50 below.
    EXPECT_EQ(lines[0].segments[1].x, 20);
    EXPECT_EQ(lines[0].segments[2].x, 40);
    EXPECT_EQ(lines[0].width, 50);
}

TEST(TextLayout, WrapsALongChineseLineWithTheRealFont) {
    FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
    TTF_Font* font = fonts.Get(28, FontWeight::Regular);
    ASSERT_NE(font, nullptr);
    // TTF_SizeUTF8 needs a terminated string, which a view doesn't promise, hence the copy.
    auto measure = [font](std::string_view s) {
        int w = 0, h = 0;
        TTF_SizeUTF8(font, std::string(s).c_str(), &w, &h);
        return w;
    };
    const std::string text = "请让孩子戴好红蓝眼镜，坐在距离屏幕四十厘米的地方，然后点击开始按钮进行训练。";
    auto lines = TextLayout::Wrap({{text, Color{}}}, 300, measure);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& line : TextLayout::LineTexts(lines)) {
        EXPECT_LE(measure(line), 300) << line;
        EXPECT_FALSE(line.empty());
        joined += line;
    }
    // The text holds no spaces, so nothing may vanish at a break and the joined lines must equal
    // it.
    EXPECT_EQ(joined, text);
}

}  // namespace
