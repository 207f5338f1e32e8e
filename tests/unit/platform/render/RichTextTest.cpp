/*
 * Checks how text with colour tags is split into runs of text and colour, and how a colour name or
 * hex code is read. A table pairs each input with its expected runs and is compared run by run;
 * further tests cover parsing with tags turned off and the colour reader on its own. Malformed
 * markup is expected to survive as plain text rather than be dropped.
 */
#include "platform/render/RichText.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// 0.2 is 51/255, or hex 33, so the #333333 row in the table names this same colour and its runs
// must merge.
const Color kBase{0.2f, 0.2f, 0.2f, 1};
const Color kOrange{1, 165 / 255.0f, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 128 / 255.0f, 0, 1};

struct Case {
    const char* text;
    std::vector<TextRun> runs;
};

TEST(RichText, SplitsTextIntoColouredRuns) {
    // In the nested row the first closing tag returns to red, not to the base colour, so c is red
    // and only d is base.
    const Case cases[] = {
        {"", {}},
        {"plain", {{"plain", kBase}}},
        {"答对<color=orange>3</color>题", {{"答对", kBase}, {"3", kOrange}, {"题", kBase}}},
        {"<color=#ff0000>红</color><color=green>绿</color>", {{"红", kRed}, {"绿", kGreen}}},
        {"<COLOR=Red>x</Color>", {{"x", kRed}}},
        {"<color=\"red\">q</color>", {{"q", kRed}}},
        {"<color=#ff000080>half</color>", {{"half", Color{1, 0, 0, 128 / 255.0f}}}},
        {"<color=red>a<color=green>b</color>c</color>d",
         {{"a", kRed}, {"b", kGreen}, {"c", kRed}, {"d", kBase}}},
        // Same colour on both sides of a tag: one run.
        {"a<color=#333333>b</color>", {{"ab", Color{0.2f, 0.2f, 0.2f, 1}}}},
        // Not closed, not opened, unknown colour, not a tag: shown as written.
        {"<color=red>open", {{"<color=red>open", kBase}}},
        {"stray</color>", {{"stray</color>", kBase}}},
        {"<color=nocolour>x</color>", {{"<color=nocolour>x</color>", kBase}}},
        {"1 < 2 > 0", {{"1 < 2 > 0", kBase}}},
        {"<b>bold</b>", {{"<b>bold</b>", kBase}}},
        // An unclosed outer tag stays text; the closed inner one still colours.
        {"<color=red>a<color=green>b</color>", {{"<color=red>a", kBase}, {"b", kGreen}}},
    };
    for (const auto& c : cases) {
        auto runs = RichText::Parse(c.text, kBase);
        // This has to stop the test on a mismatch, because the loop below indexes the expected
        // runs by the parsed count.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << c.text;
            // Colours are compared with a tolerance, but 1e-3 is below one 8-bit step (1/255 is
            // about 0.0039), so being off by one step still fails.
            EXPECT_NEAR(runs[i].color.r, c.runs[i].color.r, 1e-3) << c.text;
            EXPECT_NEAR(runs[i].color.g, c.runs[i].color.g, 1e-3) << c.text;
            EXPECT_NEAR(runs[i].color.b, c.runs[i].color.b, 1e-3) << c.text;
            EXPECT_NEAR(runs[i].color.a, c.runs[i].color.a, 1e-3) << c.text;
        }
    }
}

TEST(RichText, TagsOffKeepsTheWholeText) {
    auto runs = RichText::Parse("<color=red>x</color>", kBase, false);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "<color=red>x</color>");
}

TEST(RichText, KnowsTheCommonColourNames) {
    for (const char* name : {"red", "orange", "yellow", "green", "blue", "white", "black", "grey", "gray"})
        EXPECT_TRUE(RichText::ParseColor(name).has_value()) << name;
    auto grey = RichText::ParseColor("grey");
    EXPECT_NEAR(grey->r, 128 / 255.0f, 1e-3);
    // Each short digit is doubled: the 8 becomes hex 88, which is 136.
    auto shortHex = RichText::ParseColor("#f80");
    EXPECT_NEAR(shortHex->g, 136 / 255.0f, 1e-3);
    // Five digits fit no accepted length, and g is not a hex digit; both give no value, as does an
    // empty string.
    EXPECT_FALSE(RichText::ParseColor("#12345").has_value());
    EXPECT_FALSE(RichText::ParseColor("#gg0000").has_value());
    EXPECT_FALSE(RichText::ParseColor("").has_value());
}

}  // namespace
