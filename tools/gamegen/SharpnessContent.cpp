// Draws the sharpness training's picture sets and synthesises its resize sounds at build time, into the
// package's content:
//
//     tervane_sharpness_content <out folder>
//
// Every picture is a square card of one soft colour filled edge to edge, with one simple, bright figure
// outlined in dark ink on it (shapes, animal faces, everyday things), so that a child sees it at a glance
// both small and large. The sounds are short, soft bell notes with a gentle attack.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Wav.h"

namespace fs = std::filesystem;

namespace {

// Pixels along one side of the square picture. Figures are written in card units and Fill converts
// through kSide / 2, so one unit is 128 pixels here; the pixel arrays, the row stride and the
// saved size all follow from this number.
constexpr int kSide = 256;
constexpr float kPi = 3.14159265358979f;

// Serves both as the point being sampled and as a centre or corner of a figure. One unit is half
// the card, and y grows upward, against the order of the pixel rows.
struct P {
    float x, y;
};

// Colour parts from 0 to 1, with no alpha: coverage is kept apart, in Picture::_alpha.
struct Rgb {
    float r, g, b;
};

// Splits a 0xRRGGBB number; the top eight bits are ignored. 0x3a86ff gives 58/255, 134/255 and
// 255/255.
Rgb Hex(uint32_t v) {
    return {((v >> 16) & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, (v & 0xff) / 255.0f};
}

const Rgb kInk = Hex(0x2b2d42);
const Rgb kWhite = Hex(0xffffff);

// ---- Signed distances (negative inside) in the picture's frame: x right, y up, the card spanning -1..1. --

float Circle(P p, P c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}

// Measures in a space where the ellipse is a unit circle, then scales back by the smaller radius.
// Zero falls exactly on the border, but along the longer axis the value grows more slowly than the
// real distance, so an outline comes out wider at the long ends. Both radii must be above zero.
float Ellipse(P p, P c, float rx, float ry) {
    float k = std::min(rx, ry);
    return std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) * k - k;
}

// hx and hy are half extents. The straight sides are pulled in by `round` and the result is
// lowered by the same amount, so rounding cuts the corners without changing the overall size;
// `round` should not exceed the smaller half extent. With half extents of 1 and round 0.16, the
// corner (1, 1) gives hypot(0.16, 0.16) - 0.16, about 0.07, which is outside.
float Box(P p, P c, float hx, float hy, float round = 0) {
    float dx = std::fabs(p.x - c.x) - hx + round, dy = std::fabs(p.y - c.y) - hy + round;
    float outside = std::hypot(std::max(dx, 0.0f), std::max(dy, 0.0f));
    return outside + std::min(std::max(dx, dy), 0.0f) - round;
}

// Distance to the segment from a to b, less the radius.
float Capsule(P p, P a, P b, float r) {
    float dx = b.x - a.x, dy = b.y - a.y;
    // t is how far along the segment the nearest point lies. Clamping it to 0..1 makes points
    // beyond an end measure to that end, which gives the round caps. The ends must differ, or this
    // divides by zero.
    float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) - r;
}

// Combines two answers: the distance to the nearest edge gives the size, and an even-odd crossing
// count gives the sign. Corners may run clockwise or anticlockwise, and the last joins the first
// by itself. Neighbouring corners must differ, since an edge of no length divides by zero.
float Polygon(P p, const std::vector<P>& v) {
    // With an empty corner list the loop does not run and this large value is returned, so the
    // point counts as far outside.
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        P a = v[j], b = v[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
        // Counts the edges crossed by a ray going right from p; an odd count means inside.
        // Comparing both ends with the same strict test counts a corner shared by two edges once
        // when the outline passes through it, and skips level edges, so ey is not zero in the
        // division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

// A regular polygon or a star: `points` corners alternating between radius `outer` and `inner`.
std::vector<P> Star(P c, int points, float outer, float inner, float turn = 0) {
    std::vector<P> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts straight up and goes anticlockwise, with kPi / points between corners: 36 degrees
        // for a five-pointed star, whose even corners are the tips and odd ones the notches.
        float a = kPi / 2 + turn + kPi * i / points;
        float r = i % 2 ? inner : outer;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

// Corners at distance r from the centre, the first straight up unless turned. For three corners, r
// 0.8 and a centre at y -0.1, the tip is at 0.7 and the base at -0.5.
std::vector<P> Regular(P c, int corners, float r, float turn = 0) {
    std::vector<P> v;
    for (int i = 0; i < corners; ++i) {
        float a = kPi / 2 + turn + 2 * kPi * i / corners;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return v;
}

// A point is inside the union when it is inside at least one part, so the smallest distance
// decides. The list must not be empty, because the minimum is dereferenced.
float Union(std::initializer_list<float> ds) {
    return *std::min_element(ds.begin(), ds.end());
}

// Negating `hole` turns its inside into outside, and the larger value keeps what is in `d` but not
// in the hole. The same maximum is written out by hand where a figure is clipped by a straight
// line.
float Cut(float d, float hole) {
    return std::max(d, -hole);
}

// Builds the heart at a fixed size around the origin, from two overlapping circles and a triangle
// pointing down. Multiplying by s at the end turns the result back into card units; without it the
// outline and the antialiasing would change in width with the heart's size. s must be above zero.
float Heart(P p, P c, float s) {
    P q{(p.x - c.x) / s, (p.y - c.y) / s};
    float lobes = Union({Circle(q, {-0.36f, 0.22f}, 0.42f), Circle(q, {0.36f, 0.22f}, 0.42f)});
    float point = Polygon(q, {{-0.74f, 0.08f}, {0.74f, 0.08f}, {0, -0.82f}});
    return Union({lobes, point}) * s;
}

using Shape = std::function<float(P)>;

// ---- Painting ----------------------------------------------------------------------------------------

class Picture {
  public:
    // Both member arrays are ready before this body runs, so Fill may already be used here. Pixels
    // beyond the rounded corners are not covered by either fill and keep an alpha of 0.
    explicit Picture(Rgb card) : _rgb(static_cast<size_t>(kSide * kSide), card) {
        // The card fills the square, corners slightly rounded, inside a thin dark rim: its extent is the
        // picture's side on any background.
        Fill([](P p) { return Box(p, {0, 0}, 1, 1, 0.16f); }, kInk);
        // The rim is what remains of the ink between the half sizes 1 and 0.975, about 3 pixels.
        Fill([](P p) { return Box(p, {0, 0}, 0.975f, 0.975f, 0.14f); }, card);
    }

    // Paints `shape` in `colour`, antialiased over one pixel.
    void Fill(const Shape& shape, Rgb colour) {
        // Pixels per card unit; it also turns a distance into pixels for the coverage below.
        const float scale = kSide / 2.0f;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // Samples at the pixel's centre and flips y, since row 0 is the top. With 256
                // pixels a side, x = 0 gives -0.996 and x = 255 gives 0.996, while y = 0 gives
                // +0.996.
                P p{(x + 0.5f) / scale - 1, 1 - (y + 0.5f) / scale};
                // On the border itself the coverage is one half; it reaches 1 half a pixel inside
                // and 0 half a pixel outside. This relies on the shape returning something close
                // to a true distance near its border, as a steeper or flatter value sharpens or
                // blurs the edge.
                float cover = std::clamp(0.5f - shape(p) * scale, 0.0f, 1.0f);
                if (cover <= 0) continue;
                size_t i = static_cast<size_t>(y * kSide + x);
                Rgb& px = _rgb[i];
                // Blends over what is already there, so the order of the calls is the order of the
                // layers.
                px = {px.r + (colour.r - px.r) * cover, px.g + (colour.g - px.g) * cover,
                      px.b + (colour.b - px.b) * cover};
                // Keeps the larger coverage, so the soft edge of a later figure cannot make the
                // opaque card see-through.
                _alpha[i] = std::max(_alpha[i], cover);
            }
    }

    // A figure with a dark outline around it: the ink first, a little larger, then the colour.
    void Figure(const Shape& shape, Rgb colour, float outline = 0.045f) {
        // Subtracting from a distance moves the border outward by that much, so the outline lies
        // outside the figure and adds to its size: the default 0.045 is about 6 pixels. A hole in
        // the shape gets its outline on the inner side, which narrows the hole. Capturing by
        // reference is enough because Fill has finished with the lambda when it returns.
        Fill([&](P p) { return shape(p) - outline; }, kInk);
        Fill(shape, colour);
    }

    // Two dark eyes with a white gleam, for the animals.
    void Eyes(P left, P right, float r) {
        // Each gleam goes on after its eye and sits up and to the right by 0.35 of the radius on
        // both axes. That puts its centre about 0.49 r from the eye's, and with its own 0.35 r it
        // reaches about 0.84 r, inside the dark disc.
        for (P e : {left, right}) {
            Fill([=](P p) { return Circle(p, e, r); }, kInk);
            Fill([=](P p) { return Circle(p, {e.x + r * 0.35f, e.y + r * 0.35f}, r * 0.35f); }, kWhite);
        }
    }

    // Turns the float colours and coverage into 8-bit RGBA and writes a PNG. A failed write is
    // printed and returned as false, so main can carry on and report it through the exit code.
    bool Save(const fs::path& file) const {
        std::vector<uint8_t> rgba(static_cast<size_t>(kSide * kSide * 4));
        for (size_t i = 0; i < _rgb.size(); ++i) {
            rgba[i * 4 + 0] = static_cast<uint8_t>(std::lround(std::clamp(_rgb[i].r, 0.0f, 1.0f) * 255));
            rgba[i * 4 + 1] = static_cast<uint8_t>(std::lround(std::clamp(_rgb[i].g, 0.0f, 1.0f) * 255));
            rgba[i * 4 + 2] = static_cast<uint8_t>(std::lround(std::clamp(_rgb[i].b, 0.0f, 1.0f) * 255));
            // Needs no clamp: the values start at 0 and Fill raises them only to a coverage
            // already held within 0..1.
            rgba[i * 4 + 3] = static_cast<uint8_t>(std::lround(_alpha[i] * 255));
        }
        // The surface borrows the pixels of `rgba` without copying them, so the vector must
        // outlive it, and freeing the surface leaves the vector alone. SDL_PIXELFORMAT_RGBA32
        // means the bytes R, G, B, A in memory order whatever the machine's byte order, matching
        // the loop above.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSide, kSide, 32, kSide * 4,
                                                                  SDL_PIXELFORMAT_RGBA32);
        if (!surface) return false;
        bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
        SDL_FreeSurface(surface);
        if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), IMG_GetError());
        return ok;
    }

  private:
    // Row by row from the top, at index y * kSide + x, the same as _alpha.
    std::vector<Rgb> _rgb;
    // Coverage from 0 to 1, which becomes the PNG's alpha. Colour is not multiplied by it.
    std::vector<float> _alpha = std::vector<float>(static_cast<size_t>(kSide * kSide), 0.0f);
};

// One picture to make. The name becomes the file name, with .png added by main, so it must be
// unique among all the skins or a later picture overwrites an earlier one. Nothing is painted
// until `draw` is called.
struct Entry {
    const char* name;
    std::function<Picture()> draw;
};

// ---- Skin 0: shapes ----------------------------------------------------------------------------------

std::vector<Entry> Shapes() {
    return {
        {"SH_Shape_Star",
         [] {
             Picture pic(Hex(0x3a86ff));
             // The corners are worked out once and copied into the lambda, because Figure
             // evaluates the shape twice for each pixel: 131,072 times at 256 pixels a side.
             auto star = Star({0, -0.04f}, 5, 0.78f, 0.34f);
             pic.Figure([=](P p) { return Polygon(p, star); }, Hex(0xffd60a));
             return pic;
         }},
        {"SH_Shape_Heart",
         [] {
             Picture pic(Hex(0xffe5ec));
             pic.Figure([](P p) { return Heart(p, {0, 0.02f}, 0.86f); }, Hex(0xef233c));
             return pic;
         }},
        {"SH_Shape_Circle",
         [] {
             Picture pic(Hex(0xfff3b0));
             pic.Figure([](P p) { return Circle(p, {0, 0}, 0.66f); }, Hex(0x2a9d8f));
             return pic;
         }},
        {"SH_Shape_Triangle",
         [] {
             Picture pic(Hex(0x4361ee));
             auto tri = Regular({0, -0.1f}, 3, 0.8f);
             pic.Figure([=](P p) { return Polygon(p, tri); }, Hex(0xff9f1c));
             return pic;
         }},
        {"SH_Shape_Square",
         [] {
             Picture pic(Hex(0xd8f3dc));
             pic.Figure([](P p) { return Box(p, {0, 0}, 0.58f, 0.58f, 0.06f); }, Hex(0x9b5de5));
             return pic;
         }},
        {"SH_Shape_Diamond",
         [] {
             Picture pic(Hex(0xff006e));
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{0, 0.8f}, {0.56f, 0}, {0, -0.8f}, {-0.56f, 0}});
                 },
                 Hex(0x00f5d4));
             return pic;
         }},
        {"SH_Shape_Moon",
         [] {
             Picture pic(Hex(0x1d3557));
             pic.Figure(
                 [](P p) {
                     // The bite is centred up and to the right of the disc, so the crescent's open
                     // side faces that way. Since the outline grows the finished shape, ink
                     // follows the inner curve too.
                     return Cut(Circle(p, {-0.08f, 0}, 0.68f), Circle(p, {0.3f, 0.2f}, 0.56f));
                 },
                 Hex(0xffe66d));
             return pic;
         }},
        {"SH_Shape_Cross",
         [] {
             Picture pic(Hex(0xcaf0f8));
             pic.Figure(
                 [](P p) {
                     return Union({Box(p, {0, 0}, 0.22f, 0.68f, 0.05f), Box(p, {0, 0}, 0.68f, 0.22f, 0.05f)});
                 },
                 Hex(0xe63946));
             return pic;
         }},
        {"SH_Shape_Hexagon",
         [] {
             Picture pic(Hex(0xffb703));
             // A turn of 30 degrees puts corners at 0 and 60 degrees instead of straight up, so
             // the hexagon has a flat top.
             auto hex = Regular({0, 0}, 6, 0.72f, kPi / 6);
             pic.Figure([=](P p) { return Polygon(p, hex); }, Hex(0x023e8a));
             return pic;
         }},
        {"SH_Shape_Ring",
         [] {
             Picture pic(Hex(0x80ed99));
             // Taking the absolute distance to a circle turns it into a band: radius 0.5 give or
             // take 0.18 runs from 0.32 to 0.68. The outline takes it to 0.275 and 0.725.
             pic.Figure([](P p) { return std::fabs(Circle(p, {0, 0}, 0.5f)) - 0.18f; }, Hex(0xf72585));
             return pic;
         }},
    };
}

// ---- Skin 1: animal faces -----------------------------------------------------------------------------

std::vector<Entry> Animals() {
    return {
        {"SH_Animal_Cat",
         [] {
             Picture pic(Hex(0xbde0fe));
             pic.Figure(
                 [](P p) {
                     // Head and ears are joined before painting, so Figure draws one outline
                     // around the whole silhouette and no ink line where the parts overlap.
                     return Union({Circle(p, {0, -0.1f}, 0.6f),
                                   Polygon(p, {{-0.62f, 0.1f}, {-0.5f, 0.78f}, {-0.12f, 0.42f}}),
                                   Polygon(p, {{0.62f, 0.1f}, {0.5f, 0.78f}, {0.12f, 0.42f}})});
                 },
                 Hex(0xff9f1c));
             pic.Fill(
                 [](P p) {
                     return Polygon(p, {{-0.08f, -0.14f}, {0.08f, -0.14f}, {0, -0.24f}});
                 },
                 Hex(0xff5d8f));
             pic.Eyes({-0.24f, 0.02f}, {0.24f, 0.02f}, 0.08f);
             // s mirrors the whiskers left and right, and the end height spreads them: the one at
             // -0.2 rises to -0.16 and the one at -0.3 drops to -0.34.
             for (float s : {-1.0f, 1.0f})
                 for (float dy : {-0.2f, -0.3f})
                     pic.Fill(
                         [=](P p) {
                             return Capsule(p, {s * 0.22f, dy}, {s * 0.58f, dy + (dy + 0.25f) * 0.8f},
                                            0.012f);
                         },
                         kInk);
             return pic;
         }},
        {"SH_Animal_Bear",
         [] {
             Picture pic(Hex(0xd8f3dc));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {-0.46f, 0.46f}, 0.22f), Circle(p, {0.46f, 0.46f}, 0.22f),
                                   Circle(p, {0, -0.06f}, 0.6f)});
                 },
                 Hex(0xa0522d));
             pic.Fill([](P p) { return Circle(p, {-0.46f, 0.46f}, 0.1f); }, Hex(0xf4a261));
             pic.Fill([](P p) { return Circle(p, {0.46f, 0.46f}, 0.1f); }, Hex(0xf4a261));
             pic.Fill([](P p) { return Ellipse(p, {0, -0.26f}, 0.26f, 0.2f); }, Hex(0xf4d6a0));
             pic.Fill([](P p) { return Ellipse(p, {0, -0.18f}, 0.09f, 0.06f); }, kInk);
             pic.Eyes({-0.22f, 0.06f}, {0.22f, 0.06f}, 0.07f);
             return pic;
         }},
        {"SH_Animal_Rabbit",
         [] {
             Picture pic(Hex(0x3a86ff));
             pic.Figure(
                 [](P p) {
                     return Union({Ellipse(p, {-0.22f, 0.48f}, 0.13f, 0.4f),
                                   Ellipse(p, {0.22f, 0.48f}, 0.13f, 0.4f), Circle(p, {0, -0.3f}, 0.5f)});
                 },
                 kWhite);
             pic.Fill([](P p) { return Ellipse(p, {-0.22f, 0.48f}, 0.05f, 0.28f); }, Hex(0xff8fab));
             pic.Fill([](P p) { return Ellipse(p, {0.22f, 0.48f}, 0.05f, 0.28f); }, Hex(0xff8fab));
             pic.Fill([](P p) { return Circle(p, {0, -0.38f}, 0.06f); }, Hex(0xff5d8f));
             pic.Eyes({-0.2f, -0.2f}, {0.2f, -0.2f}, 0.07f);
             return pic;
         }},
        {"SH_Animal_Pig",
         [] {
             Picture pic(Hex(0x70e000));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {0, -0.06f}, 0.62f),
                                   Polygon(p, {{-0.6f, 0.3f}, {-0.5f, 0.72f}, {-0.18f, 0.52f}}),
                                   Polygon(p, {{0.6f, 0.3f}, {0.5f, 0.72f}, {0.18f, 0.52f}})});
                 },
                 Hex(0xffafcc));
             // A separate figure, so the snout has its own ink ring over the face, thinner than
             // the default. The nostrils must follow it or the snout would hide them.
             pic.Figure([](P p) { return Ellipse(p, {0, -0.24f}, 0.26f, 0.18f); }, Hex(0xff8fab), 0.03f);
             pic.Fill([](P p) { return Ellipse(p, {-0.09f, -0.24f}, 0.045f, 0.07f); }, kInk);
             pic.Fill([](P p) { return Ellipse(p, {0.09f, -0.24f}, 0.045f, 0.07f); }, kInk);
             pic.Eyes({-0.24f, 0.12f}, {0.24f, 0.12f}, 0.07f);
             return pic;
         }},
        {"SH_Animal_Mouse",
         [] {
             Picture pic(Hex(0xffbe0b));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {-0.48f, 0.38f}, 0.32f), Circle(p, {0.48f, 0.38f}, 0.32f),
                                   Circle(p, {0, -0.14f}, 0.52f)});
                 },
                 Hex(0x8d99ae));
             pic.Fill([](P p) { return Circle(p, {-0.48f, 0.38f}, 0.19f); }, Hex(0xffafcc));
             pic.Fill([](P p) { return Circle(p, {0.48f, 0.38f}, 0.19f); }, Hex(0xffafcc));
             pic.Fill([](P p) { return Circle(p, {0, -0.3f}, 0.08f); }, kInk);
             pic.Eyes({-0.2f, -0.04f}, {0.2f, -0.04f}, 0.07f);
             return pic;
         }},
        {"SH_Animal_Frog",
         [] {
             Picture pic(Hex(0xa2d2ff));
             pic.Figure(
                 [](P p) {
                     return Union({Ellipse(p, {0, -0.2f}, 0.7f, 0.5f), Circle(p, {-0.36f, 0.3f}, 0.24f),
                                   Circle(p, {0.36f, 0.3f}, 0.24f)});
                 },
                 Hex(0x55a630));
             // These white discs share their centres with the eyes drawn next and are larger, 0.15
             // against 0.08, leaving a white ring around the dark.
             pic.Fill([](P p) { return Circle(p, {-0.36f, 0.3f}, 0.15f); }, kWhite);
             pic.Fill([](P p) { return Circle(p, {0.36f, 0.3f}, 0.15f); }, kWhite);
             pic.Eyes({-0.36f, 0.3f}, {0.36f, 0.3f}, 0.08f);
             pic.Fill(
                 [](P p) {
                     // The smile is a thin band around a circle of radius 0.42, kept only where y
                     // is below -0.26. That leaves the lowest arc, with its ends near x = -0.33
                     // and 0.33.
                     return std::max(std::fabs(Circle(p, {0, 0}, 0.42f)) - 0.025f, p.y + 0.26f);
                 },
                 kInk);
             return pic;
         }},
        {"SH_Animal_Chick",
         [] {
             Picture pic(Hex(0x4cc9f0));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {0, -0.08f}, 0.6f), Ellipse(p, {0.04f, 0.62f}, 0.08f, 0.14f)});
                 },
                 Hex(0xffd60a));
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.14f, -0.08f}, {0.14f, -0.08f}, {0, -0.3f}});
                 },
                 Hex(0xfb8500), 0.025f);
             pic.Eyes({-0.22f, 0.1f}, {0.22f, 0.1f}, 0.075f);
             pic.Fill([](P p) { return Circle(p, {-0.38f, -0.14f}, 0.08f); }, Hex(0xffafcc));
             pic.Fill([](P p) { return Circle(p, {0.38f, -0.14f}, 0.08f); }, Hex(0xffafcc));
             return pic;
         }},
        {"SH_Animal_Fish",
         [] {
             Picture pic(Hex(0x90e0ef));
             pic.Figure(
                 [](P p) {
                     return Union({Ellipse(p, {-0.1f, 0}, 0.56f, 0.38f),
                                   Polygon(p, {{0.3f, 0}, {0.8f, 0.38f}, {0.8f, -0.38f}})});
                 },
                 Hex(0xf77f00));
             pic.Fill([](P p) { return Capsule(p, {0.02f, 0.28f}, {0.02f, -0.28f}, 0.03f); }, Hex(0xfcbf49));
             // Seen from the side, so both eyes are given the same place and show as one.
             pic.Eyes({-0.38f, 0.08f}, {-0.38f, 0.08f}, 0.075f);
             return pic;
         }},
        {"SH_Animal_Penguin",
         [] {
             Picture pic(Hex(0x4cc9f0));
             pic.Figure([](P p) { return Ellipse(p, {0, -0.02f}, 0.56f, 0.72f); }, Hex(0x1b263b));
             pic.Fill([](P p) { return Ellipse(p, {0, -0.14f}, 0.4f, 0.54f); }, kWhite);
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.12f, 0.2f}, {0.12f, 0.2f}, {0, 0.02f}});
                 },
                 Hex(0xfb8500), 0.025f);
             pic.Eyes({-0.18f, 0.34f}, {0.18f, 0.34f}, 0.07f);
             return pic;
         }},
    };
}

// ---- Skin 2: everyday things -------------------------------------------------------------------------

std::vector<Entry> Things() {
    return {
        {"SH_Thing_Apple",
         [] {
             Picture pic(Hex(0xfefae0));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {-0.22f, -0.08f}, 0.46f), Circle(p, {0.22f, -0.08f}, 0.46f)});
                 },
                 Hex(0xe63946));
             pic.Figure(
                 [](P p) {
                     return Capsule(p, {0, 0.34f}, {0.06f, 0.66f}, 0.04f);
                 },
                 Hex(0x7f4f24), 0.02f);
             pic.Figure([](P p) { return Ellipse(p, {0.26f, 0.54f}, 0.18f, 0.09f); }, Hex(0x52b788), 0.025f);
             return pic;
         }},
        {"SH_Thing_House",
         [] {
             Picture pic(Hex(0xa2d2ff));
             // The wall's top is at 0.1 and the roof's base at 0.08, so the roof, painted next,
             // hides the joint. The door further down ends at -0.7, level with the wall's foot.
             pic.Figure([](P p) { return Box(p, {0, -0.3f}, 0.5f, 0.4f); }, Hex(0xffd166));
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.7f, 0.08f}, {0.7f, 0.08f}, {0, 0.72f}});
                 },
                 Hex(0xef476f));
             pic.Figure([](P p) { return Box(p, {0, -0.46f}, 0.13f, 0.24f); }, Hex(0x8b5e34), 0.025f);
             pic.Figure([](P p) { return Box(p, {0.3f, -0.18f}, 0.1f, 0.1f); }, Hex(0x90e0ef), 0.025f);
             return pic;
         }},
        {"SH_Thing_Umbrella",
         [] {
             Picture pic(Hex(0xe0fbfc));
             pic.Figure(
                 [](P p) {
                     // The hook is the lower half of a ring of radius 0.12 centred at x = 0.12, so
                     // its left side starts at x = 0, just where the straight stick ends. The
                     // whole handle is painted first to let the canopy cover its top.
                     return Union(
                         {Capsule(p, {0, 0.2f}, {0, -0.56f}, 0.04f),
                          std::max(std::fabs(Circle(p, {0.12f, -0.56f}, 0.12f)) - 0.04f, p.y + 0.56f)});
                 },
                 Hex(0x6c584c), 0.025f);
             pic.Figure(
                 [](P p) {
                     // The second term is negative above y = 0.12, so the maximum keeps the upper
                     // half of the disc.
                     return std::max(Circle(p, {0, 0.12f}, 0.72f), -(p.y - 0.12f));
                 },
                 Hex(0x7209b7));
             pic.Fill(
                 [](P p) {
                     // The same half disc narrowed to a strip 0.2 to either side of the middle. It
                     // uses Fill, not Figure, so the stripe adds no ink and stays within the
                     // canopy's outline.
                     return std::max(std::max(Circle(p, {0, 0.12f}, 0.72f), -(p.y - 0.12f)),
                                     std::fabs(p.x) - 0.2f);
                 },
                 Hex(0xf72585));
             return pic;
         }},
        {"SH_Thing_Balloon",
         [] {
             Picture pic(Hex(0xfff1e6));
             // Painted before the balloon, whose lower end at -0.36 then covers the string's start
             // at -0.34.
             pic.Fill([](P p) { return Capsule(p, {0, -0.34f}, {0.08f, -0.84f}, 0.015f); }, kInk);
             pic.Figure(
                 [](P p) {
                     return Union({Ellipse(p, {0, 0.2f}, 0.46f, 0.56f),
                                   Polygon(p, {{-0.08f, -0.42f}, {0.08f, -0.42f}, {0, -0.3f}})});
                 },
                 Hex(0x3a86ff));
             pic.Fill([](P p) { return Ellipse(p, {-0.18f, 0.4f}, 0.07f, 0.14f); }, Hex(0xcfe1ff));
             return pic;
         }},
        {"SH_Thing_Car",
         [] {
             Picture pic(Hex(0xfcf6bd));
             pic.Figure(
                 [](P p) {
                     return Union({Box(p, {0, -0.1f}, 0.76f, 0.22f, 0.1f),
                                   Box(p, {-0.06f, 0.22f}, 0.42f, 0.2f, 0.12f)});
                 },
                 Hex(0xe63946));
             pic.Figure(
                 [](P p) {
                     // Shares its centre with the cabin box and is smaller by 0.12 at each side
                     // and 0.1 above and below, leaving a frame of body colour around the window's
                     // ink.
                     return Box(p, {-0.06f, 0.22f}, 0.3f, 0.1f, 0.05f);
                 },
                 Hex(0xa2d2ff), 0.025f);
             // The wheels come after the body so that they overlap its lower edge, each tyre
             // before its hub.
             for (float x : {-0.44f, 0.44f}) {
                 pic.Figure([=](P p) { return Circle(p, {x, -0.34f}, 0.18f); }, Hex(0x343a40));
                 pic.Fill([=](P p) { return Circle(p, {x, -0.34f}, 0.07f); }, Hex(0xced4da));
             }
             return pic;
         }},
        {"SH_Thing_Tree",
         [] {
             Picture pic(Hex(0xcaf0f8));
             pic.Figure([](P p) { return Box(p, {0, -0.56f}, 0.12f, 0.26f); }, Hex(0x8b5e34));
             pic.Figure(
                 [](P p) {
                     return Union({Circle(p, {0, 0.36f}, 0.38f), Circle(p, {-0.34f, 0.04f}, 0.34f),
                                   Circle(p, {0.34f, 0.04f}, 0.34f)});
                 },
                 Hex(0x38b000));
             pic.Fill([](P p) { return Circle(p, {-0.2f, 0.22f}, 0.07f); }, Hex(0xef233c));
             pic.Fill([](P p) { return Circle(p, {0.26f, 0.1f}, 0.07f); }, Hex(0xef233c));
             pic.Fill([](P p) { return Circle(p, {0.06f, 0.5f}, 0.07f); }, Hex(0xef233c));
             return pic;
         }},
        {"SH_Thing_Sun",
         [] {
             Picture pic(Hex(0x48cae4));
             // Twelve rays, with the notches at radius 0.5. The disc painted over them reaches
             // 0.49 with its outline, so the notches stay just visible around it.
             auto rays = Star({0, 0}, 12, 0.8f, 0.5f);
             pic.Figure([=](P p) { return Polygon(p, rays); }, Hex(0xffb703));
             pic.Figure([](P p) { return Circle(p, {0, 0}, 0.46f); }, Hex(0xffe66d), 0.03f);
             pic.Eyes({-0.16f, 0.08f}, {0.16f, 0.08f}, 0.06f);
             pic.Fill(
                 [](P p) {
                     return std::max(std::fabs(Circle(p, {0, 0.02f}, 0.24f)) - 0.025f, p.y + 0.08f);
                 },
                 kInk);
             return pic;
         }},
        {"SH_Thing_Flower",
         [] {
             Picture pic(Hex(0xd8f3dc));
             pic.Figure(
                 [](P p) {
                     return Capsule(p, {0, -0.1f}, {0, -0.84f}, 0.05f);
                 },
                 Hex(0x2d6a4f), 0.025f);
             pic.Figure(
                 [](P p) {
                     // Six petals, 60 degrees apart, on a circle of radius 0.3 around (0, 0.2).
                     // Neighbouring centres are 0.3 apart and the petals' radius is 0.2, so they
                     // overlap into one shape. The small gap left in the middle is hidden by the
                     // yellow disc painted next.
                     float d = 1e9f;
                     for (int i = 0; i < 6; ++i) {
                         float a = kPi / 2 + i * kPi / 3;
                         d = std::min(d, Circle(p, {0.3f * std::cos(a), 0.2f + 0.3f * std::sin(a)}, 0.2f));
                     }
                     return d;
                 },
                 Hex(0xff5d8f));
             pic.Figure([](P p) { return Circle(p, {0, 0.2f}, 0.17f); }, Hex(0xffd60a), 0.03f);
             return pic;
         }},
        {"SH_Thing_IceCream",
         [] {
             Picture pic(Hex(0x8338ec));
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.34f, 0.04f}, {0.34f, 0.04f}, {0, -0.84f}});
                 },
                 Hex(0xe9c46a));
             pic.Figure(
                 [](P p) {
                     // The flat capsule forms the scoop's lower edge. It spans y from -0.04 to
                     // 0.16 and so covers the cone's top at 0.04, which is why the cone is painted
                     // first.
                     return Union(
                         {Circle(p, {0, 0.3f}, 0.36f), Capsule(p, {-0.3f, 0.06f}, {0.3f, 0.06f}, 0.1f)});
                 },
                 Hex(0xffafcc));
             pic.Figure([](P p) { return Circle(p, {0.06f, 0.7f}, 0.09f); }, Hex(0xe63946), 0.025f);
             return pic;
         }},
        {"SH_Thing_Boat",
         [] {
             Picture pic(Hex(0xade8f4));
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.72f, -0.3f}, {0.72f, -0.3f}, {0.46f, -0.62f}, {-0.46f, -0.62f}});
                 },
                 Hex(0xe76f51));
             pic.Figure([](P p) { return Box(p, {0, 0.16f}, 0.035f, 0.5f); }, Hex(0x6c584c), 0.02f);
             pic.Figure(
                 [](P p) {
                     // The sail starts at x = 0.08 and its outline reaches back to 0.035, the
                     // mast's own edge, so no background shows between the two.
                     return Polygon(p, {{0.08f, 0.6f}, {0.6f, -0.2f}, {0.08f, -0.2f}});
                 },
                 kWhite);
             pic.Figure(
                 [](P p) {
                     return Polygon(p, {{-0.08f, 0.44f}, {-0.08f, -0.2f}, {-0.46f, -0.2f}});
                 },
                 Hex(0xffd60a));
             return pic;
         }},
    };
}

// ---- Sounds ------------------------------------------------------------------------------------------

using gamegen::kRate;

// The last 30 ms of every sound fall to silence, so a tail still ringing does not end in a click.
constexpr float kFade = 0.03f;

// A soft bell note that may glide a little (up for "bigger", down for "smaller"): a sine with a quiet
// octave, a 12 ms attack and a quick exponential fall.
std::vector<float> Bell(float from, float to, float seconds) {
    std::vector<float> s(static_cast<size_t>(kRate * seconds));
    // Phases are added up sample by sample, since working them out as frequency times time would
    // give a wrong pitch while the frequency moves. Doubles keep the rounding error of the long
    // sum small.
    double phase = 0, phase2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // The glide is over after 80 ms and the note then holds `to`. From 523.25 to 659.25 Hz,
        // the pitch at 40 ms is 591.25 Hz.
        float glide = std::min(1.0f, t / 0.08f);
        float f = from + (to - from) * glide;
        phase += 2 * kPi * f / kRate;
        // Advances twice as fast as `phase`, which keeps the octave in step with the glide.
        phase2 += 4 * kPi * f / kRate;
        // Starts at exactly 0, so the note begins without a click, and the fall loses about 63
        // percent every 110 ms.
        float envelope = std::min(1.0f, t / 0.012f) * std::exp(-t / 0.11f);
        // The two sines add up to 1.18 at most, so the samples stay within 0.36 of full scale.
        s[i] = 0.3f * envelope * static_cast<float>(std::sin(phase) + 0.18 * std::sin(phase2));
    }
    return s;
}

}  // namespace

// Returns 2 for a wrong number of arguments, 1 when a picture or sound could not be saved, and 0
// when the whole set was written, so a build step can stop on failure.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out / "Sprites", ec);
    fs::create_directories(out / "Sounds", ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
        return 1;
    }
    // Results are gathered with &=, which still evaluates its right side after a failure, so the
    // remaining files are attempted and their errors printed in the same run.
    bool ok = true;
    for (auto skin : {Shapes(), Animals(), Things()})
        for (auto& entry : skin)
            ok &= entry.draw().Save(out / "Sprites" / (std::string(entry.name) + ".png"));
    // Four notes of a major pentatonic scale, two gliding up and two down.
    fs::path sounds = out / "Sounds";
    // Bell leaves its envelope at about 1.7 percent after 0.45 s and 2.6 percent after 0.4 s, not
    // at zero, which is why SaveWav is handed kFade.
    ok &= gamegen::SaveWav(Bell(523.25f, 659.25f, 0.45f), sounds / "SH_Resize0.wav", kFade);
    ok &= gamegen::SaveWav(Bell(587.33f, 783.99f, 0.45f), sounds / "SH_Resize1.wav", kFade);
    ok &= gamegen::SaveWav(Bell(880.0f, 783.99f, 0.4f), sounds / "SH_Resize2.wav", kFade);
    ok &= gamegen::SaveWav(Bell(783.99f, 659.25f, 0.4f), sounds / "SH_Resize3.wav", kFade);
    return ok ? 0 : 1;
}
