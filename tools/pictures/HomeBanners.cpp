// Draws the home page's carousel banners at build time, as JPEG pictures at twice the size they are shown
// in canvas units (690 x 276): a soft two-colour sky, a few light bubbles, a picture on the right and a
// title with a line of text on the left. Also draws the placeholder the training tab shows while a
// tutorial picture loads, at the size it is shown (384 x 256): a picture frame and "图片加载中…".
//
//     tervane_home_banners <out folder> <regular font.ttc> <bold font.ttc>
//
// writes HomeBanner1.jpg, HomeBanner2.jpg, HomeBanner3.jpg and TutorialLoading.jpg.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1380;
constexpr int kHeight = 552;
constexpr int kFontFace = 2;  // Simplified Chinese face of the Noto Sans CJK collection
constexpr int kJpegQuality = 88;

// Straight colour with channels from 0 to 1; `Over` multiplies `a` by the pixel's coverage.
struct Rgba {
    float r, g, b, a;
};
struct Point {
    float x, y;
};

Rgba Hex(unsigned rgb, float a = 1) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

// Signed distances, negative inside: every edge gets a pixel of antialiasing.
float Circle(Point p, Point c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}
// Only the zero line is exact: away from it the value shrinks along the longer axis. With rx 120
// and ry 69.6, a point one pixel outside the right end gives 69.6 / 120 = 0.58, so a stroke cut
// from this distance comes out wider at the ends than at the top.
float Ellipse(Point p, Point c, float rx, float ry) {
    float k = std::min(rx, ry);
    return std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) * k - k;
}
// `half` includes the rounded corners, so `radius` must not exceed either half. The distance is
// taken to a box shrunk by `radius`, then `radius` is taken off. With half {100, 72} and radius
// 36, a point 100 right of the centre has qx = 36 and qy = -36, giving 36 + 0 - 36 = 0, on the
// edge.
float RoundedBox(Point p, Point c, Point half, float radius) {
    float qx = std::fabs(p.x - c.x) - (half.x - radius);
    float qy = std::fabs(p.y - c.y) - (half.y - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}
// Projects `p` on the line and clamps t to its ends, which rounds both caps. `a` and `b` must
// differ, because their squared length is the divisor.
float Segment(Point p, Point a, Point b, float halfWidth) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) - halfWidth;
}
float Ring(Point p, Point c, float r, float halfWidth) {
    return std::fabs(Circle(p, c, r)) - halfWidth;
}

// One layer of a banner: a colour and the distance to its shape.
struct Layer {
    Rgba colour;
    // A banner's shapes are called after the function that built them has returned, so their
    // lambdas must hold copies, not references to locals.
    std::function<float(Point)> shape;
};

// `picture` is painted from first to last, so later layers cover earlier ones, and both texts go
// on top of it.
struct Banner {
    const char* file;
    Rgba top, bottom;
    const char* title;
    const char* line;
    std::vector<Layer> picture;
};

// Blends onto an opaque pixel, so no alpha is kept for the result. White at 0.16 with full
// coverage turns a channel of 0.5 into 0.16 + 0.5 * 0.84 = 0.58.
void Over(float& r, float& g, float& b, Rgba c, float coverage) {
    float a = c.a * coverage;
    r = c.r * a + r * (1 - a);
    g = c.g * a + g * (1 - a);
    b = c.b * a + b * (1 - a);
}

std::vector<Layer> Bubbles() {
    std::vector<Layer> out;
    const Point centres[] = {{120, 470}, {300, 60}, {760, 500}, {1280, 80}, {980, 40}};
    // Paired with `centres` by index; the loop's 5 must match the length of both arrays.
    const float radii[] = {90, 50, 36, 70, 26};
    for (int i = 0; i < 5; ++i) {
        Point c = centres[i];
        float r = radii[i];
        out.push_back({Hex(0xffffff, 0.16f), [c, r](Point p) { return Circle(p, c, r); }});
    }
    return out;
}

// An open eye with its iris and a shine, centred at `c`.
void Eye(std::vector<Layer>& out, Point c, float size, Rgba iris) {
    // The order matters: white, outline, iris, pupil and shine each cover what came before. With
    // size 120 the half height is 69.6 and the iris radius 43.2, so the iris stays clear of the
    // outline.
    out.push_back({Hex(0xffffff), [=](Point p) { return Ellipse(p, c, size, size * 0.58f); }});
    out.push_back({Hex(0x2f4a66), [=](Point p) { return std::fabs(Ellipse(p, c, size, size * 0.58f)) - 5; }});
    out.push_back({iris, [=](Point p) { return Circle(p, c, size * 0.36f); }});
    out.push_back({Hex(0x1d2b3a), [=](Point p) { return Circle(p, c, size * 0.16f); }});
    out.push_back({Hex(0xffffff, 0.9f), [=](Point p) {
                       return Circle(p, {c.x + size * 0.12f, c.y - size * 0.12f}, size * 0.07f);
                   }});
}

std::vector<Banner> Banners() {
    std::vector<Banner> out;

    Banner daily{"HomeBanner1.jpg",          Hex(0x5aa9e6), Hex(0xa8d8f8), "每天训练十分钟",
                 "让两只眼睛更好地一起工作", Bubbles()};
    Eye(daily.picture, {1010, 290}, 120, Hex(0x4c9be8));
    Eye(daily.picture, {1250, 290}, 95, Hex(0x4c9be8));
    daily.picture.push_back({Hex(0xffd166), [](Point p) { return Circle(p, {1200, 110}, 46); }});
    out.push_back(std::move(daily));

    Banner glasses{"HomeBanner2.jpg", Hex(0x8a7fe0),           Hex(0xf2b5d4),
                   "戴好红蓝眼镜",    "飞机大战 锻炼双眼融合", Bubbles()};
    // Each lens reaches 100 to either side of its centre: 885 to 1085 and 1115 to 1315. The
    // frame's bridge and arms below start at these edges, so moving a lens means moving them too.
    const Point left{985, 300}, right{1215, 300};
    glasses.picture.push_back({Hex(0xe84a5f, 0.9f), [=](Point p) {
                                   return RoundedBox(p, left, {100, 72}, 36);
                               }});
    glasses.picture.push_back({Hex(0x3a7bd5, 0.9f), [=](Point p) {
                                   return RoundedBox(p, right, {100, 72}, 36);
                               }});
    // The smallest of the distances is the union of the shapes, so rims, bridge and arms form one
    // layer. Taking `fabs` of a lens's distance leaves a 14 pixel stroke along its edge.
    glasses.picture.push_back({Hex(0x2f2f3a), [=](Point p) {
                                   return std::min({std::fabs(RoundedBox(p, left, {100, 72}, 36)) - 7,
                                                    std::fabs(RoundedBox(p, right, {100, 72}, 36)) - 7,
                                                    Segment(p, {1085, 285}, {1115, 285}, 8),
                                                    Segment(p, {885, 270}, {835, 240}, 7),
                                                    Segment(p, {1315, 270}, {1365, 240}, 7)});
                               }});
    glasses.picture.push_back({Hex(0xffffff, 0.35f), [=](Point p) {
                                   return Ellipse(p, {950, 270}, 34, 16);
                               }});
    glasses.picture.push_back({Hex(0xffffff, 0.35f), [=](Point p) {
                                   return Ellipse(p, {1180, 270}, 34, 16);
                               }});
    out.push_back(std::move(glasses));

    Banner rest{"HomeBanner3.jpg",          Hex(0x49b48a), Hex(0xc8ecd4), "护眼小贴士",
                "用眼二十分钟，远眺二十秒", Bubbles()};
    rest.picture.push_back({Hex(0xffd166), [](Point p) { return Circle(p, {1180, 150}, 62); }});
    rest.picture.push_back({Hex(0xffd166, 0.5f), [](Point p) { return Ring(p, {1180, 150}, 92, 6); }});
    // Centred below the canvas, so only the cap shows: 760 - 330 = 430 is its highest point.
    rest.picture.push_back({Hex(0x2e8b6a), [](Point p) { return Circle(p, {980, 760}, 330); }});
    rest.picture.push_back({Hex(0x3aa57c), [](Point p) { return Circle(p, {1300, 800}, 340); }});
    // Runs from y 340 to 460 and is painted after the hills, so its foot stands in front of the
    // hill edge, near y 431 here. The circle painted next covers its top, down to 392.
    rest.picture.push_back({Hex(0x7b5536), [](Point p) { return RoundedBox(p, {1010, 400}, {14, 60}, 6); }});
    rest.picture.push_back({Hex(0x2f9e6e), [](Point p) { return Circle(p, {1010, 330}, 62); }});
    out.push_back(std::move(rest));
    return out;
}

// `x` and `y` are the top left corner of the rendered text. The canvas must be unlocked, as SDL
// refuses to blit to a locked surface.
bool Blit(SDL_Surface* canvas, TTF_Font* font, const char* text, SDL_Color colour, int x, int y) {
    SDL_Surface* label = TTF_RenderUTF8_Blended(font, text, colour);
    if (!label) {
        std::fprintf(stderr, "cannot draw the text %s: %s\n", text, TTF_GetError());
        return false;
    }
    SDL_Rect where{x, y, label->w, label->h};
    SDL_SetSurfaceBlendMode(label, SDL_BLENDMODE_BLEND);
    bool ok = SDL_BlitSurface(label, nullptr, canvas, &where) == 0;
    SDL_FreeSurface(label);
    return ok;
}

// Writes every pixel before the text, so one canvas can serve all the banners in turn.
bool Draw(const Banner& banner, SDL_Surface* canvas, TTF_Font* title, TTF_Font* line) {
    SDL_LockSurface(canvas);
    for (int y = 0; y < kHeight; ++y) {
        // `pitch` counts bytes and may include padding, so the row is found through a byte pointer
        // before it is used as 32-bit pixels.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) + y * canvas->pitch);
        float t = static_cast<float>(y) / (kHeight - 1);
        for (int x = 0; x < kWidth; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            float r = banner.top.r + (banner.bottom.r - banner.top.r) * t;
            float g = banner.top.g + (banner.bottom.g - banner.top.g) * t;
            float b = banner.top.b + (banner.bottom.b - banner.top.b) * t;
            // A distance of 0 at the pixel's centre covers half of it, -0.5 or less all of it, 0.5
            // or more none.
            for (const Layer& layer : banner.picture)
                Over(r, g, b, layer.colour, std::clamp(0.5f - layer.shape(p), 0.0f, 1.0f));
            row[x] = SDL_MapRGB(canvas->format, static_cast<Uint8>(std::lround(r * 255)),
                                static_cast<Uint8>(std::lround(g * 255)),
                                static_cast<Uint8>(std::lround(b * 255)));
        }
    }
    SDL_UnlockSurface(canvas);
    const SDL_Color white{0xff, 0xff, 0xff, 0xff};
    const SDL_Color soft{0xf4, 0xf8, 0xff, 0xff};
    return Blit(canvas, title, banner.title, white, 90, 170) &&
           Blit(canvas, line, banner.line, soft, 94, 310);
}

// The tutorial picture's placeholder: the panel's light blue, a framed landscape and the loading line.
constexpr int kPlaceholderWidth = 384;
constexpr int kPlaceholderHeight = 256;

// Leaves `line` at size 26, so it has to run after the banners, whose second text needs the size
// the font was opened with.
bool DrawPlaceholder(SDL_Surface* canvas, TTF_Font* line) {
    const Rgba top = Hex(0xe9f0f7), bottom = Hex(0xdde8f2), ink = Hex(0x9fb4c8);
    const Point frame{192, 100};
    const Point half{64, 48};
    // Half size {58, 42}, which leaves 2 pixels between the shapes cut by it and the frame, whose
    // stroke reaches 4 pixels inwards.
    auto inside = [=](Point p) { return RoundedBox(p, frame, {half.x - 6, half.y - 6}, 8); };
    std::vector<Layer> picture{
        {ink, [=](Point p) { return std::fabs(RoundedBox(p, frame, half, 12)) - 4; }},
        {ink,
         [=](Point p) {
             return Circle(p, {220, 82}, 11);
         }},
        {ink,
         [=](Point p) {
             // The larger of two distances is the intersection. The circle runs from y 112 to 204
             // but the box ends at 142, so only the part from 112 to 142 is drawn.
             return std::max(Circle(p, {166, 158}, 46), inside(p));
         }},
        {Hex(0xb9cadb),
         [=](Point p) {
             return std::max(Circle(p, {226, 166}, 40), inside(p));
         }},
    };
    SDL_LockSurface(canvas);
    for (int y = 0; y < kPlaceholderHeight; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(canvas->pixels) + y * canvas->pitch);
        float t = static_cast<float>(y) / (kPlaceholderHeight - 1);
        for (int x = 0; x < kPlaceholderWidth; ++x) {
            Point p{x + 0.5f, y + 0.5f};
            float r = top.r + (bottom.r - top.r) * t;
            float g = top.g + (bottom.g - top.g) * t;
            float b = top.b + (bottom.b - top.b) * t;
            for (const Layer& layer : picture)
                Over(r, g, b, layer.colour, std::clamp(0.5f - layer.shape(p), 0.0f, 1.0f));
            row[x] = SDL_MapRGB(canvas->format, static_cast<Uint8>(std::lround(r * 255)),
                                static_cast<Uint8>(std::lround(g * 255)),
                                static_cast<Uint8>(std::lround(b * 255)));
        }
    }
    SDL_UnlockSurface(canvas);
    const char* text = "图片加载中…";
    int w = 0, h = 0;
    // The size is set before measuring, because the width that centres the text depends on it.
    if (TTF_SetFontSize(line, 26) != 0 || TTF_SizeUTF8(line, text, &w, &h) != 0) return false;
    return Blit(canvas, line, text, SDL_Color{0x5a, 0x6b, 0x7b, 0xff}, (kPlaceholderWidth - w) / 2, 178);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <out folder> <regular font.ttc> <bold font.ttc>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (TTF_Init() != 0) {
        std::fprintf(stderr, "cannot start the font renderer: %s\n", TTF_GetError());
        return 1;
    }
    TTF_Font* title = TTF_OpenFontIndex(argv[3], 96, kFontFace);
    TTF_Font* line = TTF_OpenFontIndex(argv[2], 52, kFontFace);
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    int status = 0;
    if (!title || !line) {
        std::fprintf(stderr, "cannot open the fonts %s, %s: %s\n", argv[2], argv[3], TTF_GetError());
        status = 1;
    } else if (!canvas) {
        std::fprintf(stderr, "cannot make the picture: %s\n", SDL_GetError());
        status = 1;
    }
    // After a failed setup the list is empty, so `Draw` never gets a null font or canvas.
    for (const Banner& banner : status == 0 ? Banners() : std::vector<Banner>{}) {
        std::string out = (folder / banner.file).string();
        // A banner is saved only once both texts are drawn. The first failure ends the loop, and
        // the pictures already saved stay.
        if (!Draw(banner, canvas, title, line) || IMG_SaveJPG(canvas, out.c_str(), kJpegQuality) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), IMG_GetError());
            status = 1;
            break;
        }
    }
    if (canvas) SDL_FreeSurface(canvas);
    if (status == 0) {
        std::string out = (folder / "TutorialLoading.jpg").string();
        SDL_Surface* placeholder = SDL_CreateRGBSurfaceWithFormat(0, kPlaceholderWidth, kPlaceholderHeight,
                                                                  32, SDL_PIXELFORMAT_RGB888);
        if (!placeholder || !DrawPlaceholder(placeholder, line) ||
            IMG_SaveJPG(placeholder, out.c_str(), kJpegQuality) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), IMG_GetError());
            status = 1;
        }
        if (placeholder) SDL_FreeSurface(placeholder);
    }
    if (title) TTF_CloseFont(title);
    if (line) TTF_CloseFont(line);
    TTF_Quit();
    return status;
}
