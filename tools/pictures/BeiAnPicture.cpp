// Draws the registration-notice picture of the loading panel at build time: a soft pill with a check badge
// and the registration text, as a PNG with transparency, at twice the size it is shown in canvas units.
//
//     tervane_beian_picture <out.png> <font.ttc> <text>
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kWidth = 1120;
constexpr int kHeight = 96;
// Simplified Chinese face of the Noto Sans CJK collection.
constexpr int kFontFace = 2;

struct Rgba {
    float r, g, b, a;
};

struct Point {
    float x, y;
};

// The canvas colours: a card white that lets the panel's soft blue through, the app's calm blue and the
// muted grey of secondary text.
constexpr Rgba kPill{1.0f, 1.0f, 1.0f, 0.78f};
constexpr Rgba kBadge{0.353f, 0.663f, 0.902f, 1.0f};
constexpr Rgba kMark{1.0f, 1.0f, 1.0f, 1.0f};
constexpr SDL_Color kTextColour{0x6b, 0x7a, 0x89, 0xff};

// Signed distances (negative inside), so every edge gets one pixel of antialiasing for free.
float RoundedBox(Point p, Point centre, Point half, float radius) {
    float qx = std::fabs(p.x - centre.x) - (half.x - radius);
    float qy = std::fabs(p.y - centre.y) - (half.y - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float Circle(Point p, Point centre, float radius) {
    return std::hypot(p.x - centre.x, p.y - centre.y) - radius;
}

float Stroke(Point p, Point a, Point b, float halfWidth) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) - halfWidth;
}

// Straight-alpha "over" of `colour` with the coverage of distance `d` onto one pixel.
void Paint(Uint32* pixel, const SDL_PixelFormat* format, Rgba colour, float d) {
    float coverage = std::clamp(0.5f - d, 0.0f, 1.0f) * colour.a;
    if (coverage <= 0) return;
    Uint8 r8, g8, b8, a8;
    SDL_GetRGBA(*pixel, format, &r8, &g8, &b8, &a8);
    float da = a8 / 255.0f;
    float oa = coverage + da * (1 - coverage);
    auto mix = [&](float src, Uint8 dst) {
        return static_cast<Uint8>(
            std::lround((src * coverage + dst / 255.0f * da * (1 - coverage)) / oa * 255));
    };
    *pixel = SDL_MapRGBA(format, mix(colour.r, r8), mix(colour.g, g8), mix(colour.b, b8),
                         static_cast<Uint8>(std::lround(oa * 255)));
}

bool Draw(SDL_Surface* canvas, TTF_Font* font, const std::string& text) {
    SDL_Surface* label = TTF_RenderUTF8_Blended(font, text.c_str(), kTextColour);
    if (!label) {
        std::fprintf(stderr, "cannot draw the text: %s\n", TTF_GetError());
        return false;
    }
    const float badgeRadius = 30, gap = 18;
    float contentWidth = badgeRadius * 2 + gap + static_cast<float>(label->w);
    float left = (kWidth - contentWidth) / 2;
    Point badge{left + badgeRadius, kHeight / 2.0f};
    // The check mark, drawn in the badge's own units so it scales with it.
    auto at = [&](float x, float y) { return Point{badge.x + x * badgeRadius, badge.y + y * badgeRadius}; };
    Point m0 = at(-0.42f, 0.02f), m1 = at(-0.12f, 0.32f), m2 = at(0.44f, -0.28f);
    const float markHalfWidth = badgeRadius * 0.11f;

    SDL_LockSurface(canvas);
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) + y * canvas->pitch);
        for (int x = 0; x < kWidth; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            Paint(&row[x], canvas->format, kPill,
                  RoundedBox(p, {kWidth / 2.0f, kHeight / 2.0f}, {kWidth / 2.0f - 1, kHeight / 2.0f - 1},
                             kHeight / 2.0f - 1));
            Paint(&row[x], canvas->format, kBadge, Circle(p, badge, badgeRadius));
            Paint(&row[x], canvas->format, kMark,
                  std::min(Stroke(p, m0, m1, markHalfWidth), Stroke(p, m1, m2, markHalfWidth)));
        }
    }
    SDL_UnlockSurface(canvas);

    SDL_Rect where{static_cast<int>(left + badgeRadius * 2 + gap), (kHeight - label->h) / 2, label->w,
                   label->h};
    SDL_SetSurfaceBlendMode(label, SDL_BLENDMODE_BLEND);
    bool ok = SDL_BlitSurface(label, nullptr, canvas, &where) == 0;
    SDL_FreeSurface(label);
    return ok;
}

// The largest size up to 36 px at which the text leaves room for the badge and the pill's round ends.
TTF_Font* OpenFittingFont(const char* path, const std::string& text) {
    const int room = kWidth - 2 * kHeight - 80;
    for (int size = 36; size >= 16; size -= 2) {
        TTF_Font* font = TTF_OpenFontIndex(path, size, kFontFace);
        if (!font) return nullptr;
        int w = 0, h = 0;
        if (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0 && w <= room) return font;
        TTF_CloseFont(font);
    }
    return TTF_OpenFontIndex(path, 16, kFontFace);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <out.png> <font.ttc> <text>\n", argv[0]);
        return 2;
    }
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "cannot start the font renderer: %s\n", TTF_GetError());
        return 1;
    }
    int status = 1;
    TTF_Font* font = OpenFittingFont(argv[2], argv[3]);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!font) {
        // A picture without its text would still be shipped as if it were the notice: fail the build.
        std::fprintf(stderr, "cannot open the font %s: %s\n", argv[2], TTF_GetError());
    } else if (!canvas) {
        std::fprintf(stderr, "cannot make the picture: %s\n", SDL_GetError());
    } else {
        SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, 0, 0, 0, 0));
        if (Draw(canvas, font, argv[3])) {
            if (IMG_SavePNG(canvas, argv[1]) == 0) {
                status = 0;
            } else {
                std::fprintf(stderr, "cannot write %s: %s\n", argv[1], IMG_GetError());
            }
        }
    }
    if (canvas) SDL_FreeSurface(canvas);
    if (font) TTF_CloseFont(font);
    TTF_Quit();
    return status;
}
