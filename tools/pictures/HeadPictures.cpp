// Draws the head pictures a user can choose on the user tab at build time: six round animal faces on soft
// backgrounds, as 256 x 256 PNGs named Head0.png ... Head5.png.
//
//     tervane_head_pictures <out folder>
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 256;

struct Rgb {
    float r, g, b;
};

// Colours run from 0 to 1; earSize is a fraction of the picture's width.
struct Face {
    Rgb background, fur, inner;
    bool roundEars;  // bear and mouse; otherwise pointed ears (cat, fox)
    float earSize;   // 0: no ears (chick)
};

// The position matters: it becomes the number in the file name, and Draw treats index 4 (beak) and
// index 5 (eye patches, dark ears) specially. Reordering the rows means changing those tests too.
const Face kFaces[] = {
    {{0.96f, 0.76f, 0.36f}, {0.55f, 0.38f, 0.24f}, {0.80f, 0.64f, 0.48f}, true, 0.17f},   // bear
    {{0.49f, 0.78f, 0.64f}, {0.98f, 0.62f, 0.30f}, {1.00f, 0.93f, 0.85f}, false, 0.20f},  // fox
    {{0.94f, 0.54f, 0.54f}, {0.92f, 0.92f, 0.94f}, {1.00f, 0.80f, 0.84f}, false, 0.17f},  // cat
    {{0.56f, 0.71f, 0.94f}, {0.72f, 0.74f, 0.78f}, {1.00f, 0.82f, 0.86f}, true, 0.22f},   // mouse
    {{0.78f, 0.62f, 0.94f}, {1.00f, 0.88f, 0.36f}, {1.00f, 0.96f, 0.70f}, true, 0.0f},    // chick
    {{0.96f, 0.66f, 0.45f}, {0.30f, 0.30f, 0.34f}, {0.95f, 0.95f, 0.95f}, true, 0.15f},   // panda
};

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// A triangle-ish ear: the distance to a circle squashed upwards.
float Ear(float x, float y, float cx, float cy, float r) {
    float dy = (y - cy) * 0.6f;
    return std::hypot(x - cx, dy) - r + std::max(0.0f, cy - y) * 0.55f;
}

// Mixes `c` over the colour already there and makes the pixel opaque. With coverage 0.5, a channel
// at 100 and a new value of 0.5 give 50 + 63.75, rounded to 114. Zero coverage leaves all four
// bytes alone.
void Blend(std::vector<uint8_t>& rgba, int i, Rgb c, float coverage) {
    if (coverage <= 0) return;
    uint8_t* px = &rgba[static_cast<size_t>(i) * 4];
    auto mix = [&](int k, float v) {
        px[k] = static_cast<uint8_t>(std::lround(px[k] * (1 - coverage) + v * 255 * coverage));
    };
    mix(0, c.r);
    mix(1, c.g);
    mix(2, c.b);
    px[3] = 255;
}

// Turns a signed distance in pixels into coverage: 1 from -0.5 inwards, 0.5 on the edge, 0 from
// 0.5 outwards.
float Cover(float distance) {
    return std::clamp(0.5f - distance, 0.0f, 1.0f);
}

// Paints each pixel from back to front: background, ears, head, muzzle, eyes, cheeks, then nose or
// beak. Later shapes cover earlier ones, so the order of the calls is the layering.
std::vector<uint8_t> Draw(const Face& f, int index) {
    std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
    const Rgb dark{0.17f, 0.20f, 0.25f}, cheek{1.0f, 0.55f, 0.55f}, beak{1.0f, 0.60f, 0.20f};
    const float c = kSize / 2.0f;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            int i = y * kSize + x;
            // Distances are measured from the middle of the pixel.
            float px = x + 0.5f, py = y + 0.5f;
            float disc = Circle(px, py, c, c, c - 2);
            // Outside the disc the pixel keeps its initial zeros, which is fully transparent.
            if (disc > 0.5f) continue;
            // Must come before the alpha is set, because Blend writes 255 there.
            Blend(rgba, i, f.background, 1.0f);
            // Transparent outside the disc, with one soft edge pixel.
            rgba[static_cast<size_t>(i) * 4 + 3] = static_cast<uint8_t>(std::lround(Cover(disc) * 255));
            float er = f.earSize * kSize;
            // A radius of 0 would still leave a faint spot, since Cover gives up to 0.5 at
            // distance 0.
            if (er > 0) {
                for (float side : {-1.0f, 1.0f}) {
                    float ex = c + side * kSize * 0.24f, ey = kSize * 0.30f;
                    float d = f.roundEars ? Circle(px, py, ex, ey, er) : Ear(px, py, ex, ey, er);
                    Blend(rgba, i, index == 5 ? dark : f.fur, Cover(d));
                    Blend(rgba, i, f.inner,
                          Cover((f.roundEars ? Circle(px, py, ex, ey, er * 0.55f)
                                             : Ear(px, py, ex, ey + er * 0.2f, er * 0.5f))));
                }
            }
            // Drawn after the ears, so the head hides their lower parts.
            Blend(rgba, i, f.fur, Cover(Circle(px, py, c, c * 1.08f, kSize * 0.30f)));
            Blend(rgba, i, f.inner, Cover(Circle(px, py, c, c * 1.26f, kSize * 0.14f)));
            for (float side : {-1.0f, 1.0f}) {
                float ex = c + side * kSize * 0.11f, ey = c * 1.0f;
                // The dark patch goes down first so that the white eye shows on top of it.
                if (index == 5) Blend(rgba, i, dark, Cover(Circle(px, py, ex, ey, kSize * 0.065f)));
                Blend(rgba, i, index == 5 ? Rgb{1, 1, 1} : dark,
                      Cover(Circle(px, py, ex, ey, kSize * 0.032f)));
                // Coverage of at most 0.6 lets the colour beneath show through.
                Blend(rgba, i, cheek,
                      0.6f * Cover(Circle(px, py, c + side * kSize * 0.20f, c * 1.2f, kSize * 0.04f)));
            }
            if (index == 4) {
                Blend(rgba, i, beak, Cover(Circle(px, py, c, c * 1.2f, kSize * 0.05f)));
            } else {
                Blend(rgba, i, dark, Cover(Circle(px, py, c, c * 1.17f, kSize * 0.03f)));
                // A smile: a ring segment below the nose.
                float ring = std::fabs(Circle(px, py, c, c * 1.17f, kSize * 0.07f)) - 2.2f;
                // Keeps only the part below y = 156.16; the ring's centre is at 149.76, so a
                // shallow arc remains.
                if (py > c * 1.22f) Blend(rgba, i, dark, Cover(ring));
            }
        }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tervane_head_pictures <out folder>\n");
        return 2;
    }
    fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    int index = 0;
    for (const Face& face : kFaces) {
        std::vector<uint8_t> rgba = Draw(face, index);
        // The surface uses the memory of `rgba` without copying it, so the vector must outlive it.
        // The pitch is 1024 bytes, 256 pixels of 4.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSize, kSize, 32, kSize * 4,
                                                                  SDL_PIXELFORMAT_RGBA32);
        fs::path file = out / ("Head" + std::to_string(index) + ".png");
        bool ok = surface && IMG_SavePNG(surface, file.string().c_str()) == 0;
        if (surface) SDL_FreeSurface(surface);
        // Covers a surface that could not be made as well as a failed save. Pictures already
        // written stay.
        if (!ok) {
            std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), IMG_GetError());
            return 1;
        }
        ++index;
    }
    return 0;
}
