#include "platform/render/FontLibrary.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

struct Ink {
    int pixels = 0;    // visibly drawn
    int coloured = 0;  // of those, saturated (emoji colours; the text itself is drawn black)
};

Ink InkOf(SDL_Surface* s) {
    Ink ink;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            uint32_t p = row[x];
            if ((p >> 24) < 128) continue;
            ++ink.pixels;
            int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (std::max({r, g, b}) - std::min({r, g, b}) > 80) ++ink.coloured;
        }
    }
    return ink;
}

// The pixels of `text` drawn by the main face alone: for a character it lacks, the missing-glyph box.
bool SameAsMainFaceAlone(FontLibrary& fonts, const std::string& text, int size, FontWeight weight) {
    TTF_Font* main = fonts.Get(size, weight);
    SDL_Surface* alone = TTF_RenderUTF8_Blended(main, text.c_str(), SDL_Color{0, 0, 0, 255});
    SDL_Surface* chained = fonts.Render(text, size, weight, 0);
    bool same = alone && chained && alone->w == chained->w && alone->h == chained->h;
    if (same) {
        SDL_Surface* a = SDL_ConvertSurfaceFormat(alone, SDL_PIXELFORMAT_ARGB8888, 0);
        for (int y = 0; same && y < a->h; ++y)
            for (int x = 0; same && x < a->w; ++x) {
                auto pa = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(a->pixels) + y * a->pitch)[x];
                auto pc = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(chained->pixels) +
                                                      y * chained->pitch)[x];
                same = std::abs(static_cast<int>(pa >> 24) - static_cast<int>(pc >> 24)) < 8;
            }
        SDL_FreeSurface(a);
    }
    SDL_FreeSurface(alone);
    SDL_FreeSurface(chained);
    return same;
}

TEST(FontLibrary, OpensEachFaceOnceAndKeepsAFewOfItsSizesWhateverTheSizes) {
    FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
    // Two sizes drawn in turn keep a font each (and so their glyphs): none is set to the other's size.
    TTF_Font* small26 = fonts.Get(26, FontWeight::Regular);
    TTF_Font* large30 = fonts.Get(30, FontWeight::Regular);
    ASSERT_NE(small26, nullptr);
    EXPECT_NE(small26, large30);
    EXPECT_EQ(fonts.Get(26, FontWeight::Regular), small26);
    EXPECT_EQ(fonts.Get(30, FontWeight::Regular), large30);
    for (int size = 12; size <= 84; size += 6) {
        ASSERT_NE(fonts.Get(size, FontWeight::Regular), nullptr);
        ASSERT_NE(fonts.Get(size, FontWeight::Bold), nullptr);
    }
    EXPECT_EQ(fonts.facesOpened(), 2);
    EXPECT_EQ(fonts.fontsOpen(), 2 * FontLibrary::kSizesPerFace);
    // The shared face follows each request: sizes asked in turn measure as if each had its own face.
    const std::string text = "儿童视觉训练 Tervane";
    int small = fonts.Measure(text, 20, FontWeight::Regular);
    int large = fonts.Measure(text, 40, FontWeight::Regular);
    EXPECT_EQ(fonts.Measure(text, 20, FontWeight::Regular), small);
    EXPECT_NEAR(large, 2 * small, 4);
    EXPECT_GT(fonts.Measure(text, 40, FontWeight::Bold), large);
    EXPECT_LT(fonts.LineSkip(20, FontWeight::Regular), fonts.LineSkip(40, FontWeight::Regular));
    while (fonts.WarmStep()) {
    }
    EXPECT_EQ(fonts.facesOpened(), 2);  // warming reads the main faces; fallbacks open when a text needs them
}

// Characters the CJK font lacks come from the fallback fonts, glyph by glyph, instead of drawing boxes.
struct FallbackCase {
    const char* name;
    std::string text;
    bool colour;  // drawn in colour (an emoji) rather than in the text's black
    FontWeight weight = FontWeight::Regular;
};

class FontFallback : public ::testing::TestWithParam<FallbackCase> {
  protected:
    FontLibrary fonts{TERVANE_TEST_DATA_DIR "/Fonts"};
};

TEST_P(FontFallback, DrawsWhatTheMainFaceLacksAsARealGlyph) {
    const FallbackCase& c = GetParam();
    constexpr int kSize = 32;
    EXPECT_FALSE(SameAsMainFaceAlone(fonts, c.text, kSize, c.weight))
        << "drawn as the CJK font's missing-glyph box";
    SDL_Surface* drawn = fonts.Render(c.text, kSize, c.weight, 0);
    ASSERT_NE(drawn, nullptr);
    // Layout measures exactly what is drawn, on a line of the main face's height.
    EXPECT_EQ(drawn->w, fonts.Measure(c.text, kSize, c.weight));
    EXPECT_EQ(drawn->h, TTF_FontHeight(fonts.Get(kSize, c.weight)));
    Ink ink = InkOf(drawn);
    EXPECT_GT(ink.pixels, kSize * 2);
    if (c.colour)
        EXPECT_GT(ink.coloured, kSize * kSize / 8);
    else
        EXPECT_EQ(ink.coloured, 0);
    SDL_FreeSurface(drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FontFallback,
    ::testing::Values(FallbackCase{"EmojiInANickname", "小明😀", true}, FallbackCase{"EmojiAlone", "🍎", true},
                      FallbackCase{"HeartAskedForAsEmoji", "爱\u2764\uFE0F", true},
                      FallbackCase{"ChessSymbol", "棋\u2654", false},
                      FallbackCase{"BoldChessSymbol", "棋\u2654", false, FontWeight::Bold},
                      FallbackCase{"BoldEmojiLabel", "🚀 Go", true, FontWeight::Bold}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontLibrary, EmojiSequencesDrawAsOneGlyphSizedToTheText) {
    FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
    int one = fonts.Measure("😀", 30, FontWeight::Regular);
    // About one em wide, like a CJK character of the same size.
    EXPECT_NEAR(one, fonts.Measure("中", 30, FontWeight::Regular), 8);
    EXPECT_NEAR(fonts.Measure("😀😀", 60, FontWeight::Regular), 4 * one, 4);
    // A skin tone, a joined family and a flag are one picture each, not two to five.
    for (const char* sequence : {"👍🏽", "👨‍👩‍👧", "🇨🇳"})
        EXPECT_NEAR(fonts.Measure(sequence, 30, FontWeight::Regular), one, 6) << sequence;
    // The emoji sits inside the line: ink neither above nor below it.
    SDL_Surface* line = fonts.Render("训练😀", 30, FontWeight::Regular, 0);
    ASSERT_NE(line, nullptr);
    auto* top = reinterpret_cast<const uint32_t*>(line->pixels);
    auto* bottom = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(line->pixels) +
                                                     (line->h - 1) * line->pitch);
    for (int x = 0; x < line->w; ++x) {
        EXPECT_LT(top[x] >> 24, 32u) << x;
        EXPECT_LT(bottom[x] >> 24, 32u) << x;
    }
    SDL_FreeSurface(line);
}

// Text is drawn from cached pieces: a status line whose numbers change draws no character anew, and what is
// drawn is exactly as wide as what is measured, whatever mix of scripts and faces it holds.
TEST(FontLibrary, TextDrawsFromCachedPiecesAsWideAsItMeasures) {
    FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
    SDL_FreeSurface(fonts.Render("正在下载第3/10个文件，总进度1.50MB/5.00MB", 30, FontWeight::Regular, 0));
    const uint64_t drawn = fonts.piecesDrawn();
    EXPECT_GT(drawn, 0u);
    SDL_FreeSurface(fonts.Render("正在下载第9/10个文件，总进度4.75MB/5.00MB", 30, FontWeight::Regular, 0));
    EXPECT_EQ(fonts.piecesDrawn(), drawn + 3) << "only 9, 4 and 7 are new";
    for (const char* text :
         {"儿童视觉训练 Tervane", "Hello, world!  两个空格", "小明😀 ok", "棋\u2654 12:30"}) {
        SDL_Surface* s = fonts.Render(text, 28, FontWeight::Bold, 0x336699);
        ASSERT_NE(s, nullptr) << text;
        EXPECT_EQ(s->w, fonts.Measure(text, 28, FontWeight::Bold)) << text;
        EXPECT_GT(InkOf(s).pixels, 28) << text;
        SDL_FreeSurface(s);
    }
    // Drawn into a surface of its own at half opacity: the same pixels, at half the alpha.
    SDL_Surface* full = fonts.Render("训练", 40, FontWeight::Regular, 0);
    ASSERT_NE(full, nullptr);
    SDL_Surface* half = SDL_CreateRGBSurfaceWithFormat(0, full->w, full->h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(half, nullptr, 0);
    EXPECT_EQ(fonts.Draw("训练", 40, FontWeight::Regular, 0, 0.5f, half, 0, 0), full->w);
    int maxFull = 0, maxHalf = 0;
    for (int y = 0; y < full->h; ++y)
        for (int x = 0; x < full->w; ++x) {
            auto at = [&](SDL_Surface* s) {
                return static_cast<int>(reinterpret_cast<const uint32_t*>(
                                            static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x] >>
                                        24);
            };
            maxFull = std::max(maxFull, at(full));
            maxHalf = std::max(maxHalf, at(half));
        }
    EXPECT_EQ(maxFull, 255);
    EXPECT_NEAR(maxHalf, 128, 1);
    SDL_FreeSurface(full);
    SDL_FreeSurface(half);
}

TEST(FontLibrary, ThePieceCacheStaysWithinItsBudget) {
    FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
    // Thousands of different ideographs at a large size: far more than the budget holds.
    std::string text;
    for (char32_t c = 0x4E00; c < 0x4E00 + 1500; ++c) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
        if (text.size() >= 3 * 50) {
            SDL_FreeSurface(fonts.Render(text, 72, FontWeight::Regular, 0));
            text.clear();
        }
    }
    EXPECT_GE(fonts.piecesDrawn(), 1500u);
    EXPECT_LE(fonts.pieceBytes(), FontLibrary::kPieceCacheBytes);
    EXPECT_GT(fonts.pieceBytes(), FontLibrary::kPieceCacheBytes / 2);
}

}  // namespace
