// Draws the strabismus self-test's pictures at build time, into the package's content:
//
//     tervane_strabismus_pictures <out folder>
//
// SS_Step0 ... SS_Step12: a clock face the child follows, step 0 with the target in the centre, step h with
// it at hour h; SS_Board: the square board the level line is laid across; SS_ClockFace: the dial behind the
// hour choices; SS_EyeLeft and SS_EyeRight: a pair of eyes with the one not under test covered. Soft
// colours on white, a warm target that a child's eye can hold.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr float kPi = 3.14159265f;

struct Rgba {
    float r, g, b, a;
};

struct Picture {
    int w, h;
    std::vector<float> rgba;  // premultiplied-free straight colour, 0..1
    Picture(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width * height * 4), 0) {}

    // Lays `colour` over the picture where the signed distance (in pixels, negative inside) says.
    void Paint(const std::function<float(float, float)>& distance, Rgba colour) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float coverage = std::clamp(0.5f - distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f) * colour.a;
                if (coverage <= 0) continue;
                float* px = &rgba[static_cast<size_t>((y * w + x) * 4)];
                float outA = coverage + px[3] * (1 - coverage);
                for (int c = 0; c < 3; ++c) {
                    float src = c == 0 ? colour.r : c == 1 ? colour.g : colour.b;
                    px[c] = outA > 0 ? (src * coverage + px[c] * px[3] * (1 - coverage)) / outA : 0;
                }
                px[3] = outA;
            }
    }
};

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

float Ring(float x, float y, float cx, float cy, float r, float half) {
    return std::fabs(std::hypot(x - cx, y - cy) - r) - half;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float half) {
    float dx = bx - ax, dy = by - ay;
    float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - half;
}

float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    float k = std::min(rx, ry);
    return std::hypot((x - cx) / rx, (y - cy) / ry) * k - k;
}

// The picture point of clock hour `hour` at `radius` from the centre (y down).
void HourPoint(float cx, float cy, float radius, int hour, float& x, float& y) {
    float a = static_cast<float>(hour) * kPi / 6;
    x = cx + radius * std::sin(a);
    y = cy - radius * std::cos(a);
}

const Rgba kWhite{1, 1, 1, 1};
const Rgba kDial{0.93f, 0.96f, 0.99f, 1};
const Rgba kRim{0.56f, 0.71f, 0.85f, 1};
const Rgba kTick{0.45f, 0.58f, 0.72f, 1};
const Rgba kFaint{0.78f, 0.86f, 0.93f, 1};
const Rgba kTarget{0.96f, 0.45f, 0.26f, 1};
const Rgba kTargetCore{0.99f, 0.85f, 0.3f, 1};

// A round dial with twelve hour ticks, the bigger ones at 12, 3, 6 and 9.
void Dial(Picture& p, float cx, float cy, float r) {
    p.Paint([&](float x, float y) { return Circle(x, y, cx, cy, r); }, kDial);
    p.Paint([&](float x, float y) { return Ring(x, y, cx, cy, r, r * 0.012f); }, kRim);
    for (int hour = 1; hour <= 12; ++hour) {
        float ax, ay, bx, by;
        float inner = hour % 3 == 0 ? 0.84f : 0.89f;
        HourPoint(cx, cy, r * inner, hour, ax, ay);
        HourPoint(cx, cy, r * 0.95f, hour, bx, by);
        p.Paint([&](float x, float y) { return Segment(x, y, ax, ay, bx, by, r * 0.012f); }, kTick);
    }
}

// The fixation target: a warm disc with a bright core and a ring around it.
void Target(Picture& p, float cx, float cy, float r) {
    p.Paint([&](float x, float y) { return Ring(x, y, cx, cy, r * 1.45f, r * 0.09f); }, kTarget);
    p.Paint([&](float x, float y) { return Circle(x, y, cx, cy, r); }, kTarget);
    p.Paint([&](float x, float y) { return Circle(x, y, cx, cy, r * 0.42f); }, kTargetCore);
}

Picture Step(int step, int size) {
    Picture p(size, size);
    float c = size / 2.0f, r = size * 0.47f;
    Dial(p, c, c, r);
    // A small cross marks the centre the head stays turned to.
    p.Paint([&](float x, float y) { return Segment(x, y, c - r * 0.05f, c, c + r * 0.05f, c, r * 0.008f); },
            kTick);
    p.Paint([&](float x, float y) { return Segment(x, y, c, c - r * 0.05f, c, c + r * 0.05f, r * 0.008f); },
            kTick);
    float tx = c, ty = c;
    if (step > 0) HourPoint(c, c, r * 0.7f, step, tx, ty);
    Target(p, tx, ty, r * 0.075f);
    return p;
}

// The board of the level phase: white with faint hour rays and rings, so every line's ends are visible.
Picture Board(int size) {
    Picture p(size, size);
    p.Paint([&](float, float) { return -1.0f; }, kWhite);
    float c = size / 2.0f;
    for (float k : {0.2f, 0.4f, 0.6f})
        p.Paint([&](float x, float y) { return Ring(x, y, c, c, size * k * 0.8f, 1.2f); }, kFaint);
    for (int hour = 1; hour <= 6; ++hour) {
        float ax, ay, bx, by;
        HourPoint(c, c, size * 0.7f, hour, ax, ay);
        HourPoint(c, c, size * 0.7f, hour + 6, bx, by);
        p.Paint([&](float x, float y) { return Segment(x, y, ax, ay, bx, by, 1.2f); }, kFaint);
    }
    p.Paint([&](float x, float y) { return Ring(x, y, size / 2.0f, size / 2.0f, size * 0.015f, 2.0f); },
            kTick);
    return p;
}

Picture ClockFace(int size) {
    Picture p(size, size);
    Dial(p, size / 2.0f, size / 2.0f, size * 0.48f);
    return p;
}

// Two eyes side by side, as the child sees them in a mirror: the one under test open, the other covered.
Picture Eyes(bool left, int w, int h) {
    Picture p(w, h);
    float cy = h / 2.0f, rx = w * 0.19f, ry = h * 0.3f;
    for (int side = 0; side < 2; ++side) {
        float cx = side == 0 ? w * 0.27f : w * 0.73f;
        bool tested = (side == 0) == left;
        p.Paint([&](float x, float y) { return Ellipse(x, y, cx, cy, rx, ry); }, kRim);
        p.Paint([&](float x, float y) { return Ellipse(x, y, cx, cy, rx * 0.92f, ry * 0.86f); }, kWhite);
        if (tested) {
            p.Paint([&](float x, float y) { return Circle(x, y, cx, cy, ry * 0.62f); },
                    {0.3f, 0.55f, 0.8f, 1});
            p.Paint([&](float x, float y) { return Circle(x, y, cx, cy, ry * 0.3f); },
                    {0.12f, 0.16f, 0.22f, 1});
            p.Paint([&](float x, float y) { return Circle(x, y, cx + ry * 0.2f, cy - ry * 0.2f, ry * 0.1f); },
                    kWhite);
        } else {
            // An eye patch.
            p.Paint([&](float x, float y) { return Ellipse(x, y, cx, cy, rx * 1.05f, ry * 1.05f); },
                    {0.35f, 0.4f, 0.48f, 1});
            p.Paint(
                [&](float x, float y) {
                    return Segment(x, y, cx - rx * 1.6f, cy - ry * 1.2f, cx + rx * 1.6f, cy - ry * 0.4f,
                                   h * 0.02f);
                },
                {0.35f, 0.4f, 0.48f, 1});
        }
    }
    return p;
}

bool Save(const Picture& pic, const fs::path& file) {
    std::vector<uint8_t> bytes(pic.rgba.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(std::lround(std::clamp(pic.rgba[i], 0.0f, 1.0f) * 255));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(bytes.data(), pic.w, pic.h, 32, pic.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), IMG_GetError());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    fs::path pictures = fs::path(argv[1]) / "Pictures";
    std::error_code ec;
    fs::create_directories(pictures, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create %s: %s\n", pictures.string().c_str(), ec.message().c_str());
        return 1;
    }
    bool ok = true;
    for (int step = 0; step <= 12; ++step)
        ok &= Save(Step(step, 600), pictures / ("SS_Step" + std::to_string(step) + ".png"));
    ok &= Save(Board(750), pictures / "SS_Board.png");
    ok &= Save(ClockFace(600), pictures / "SS_ClockFace.png");
    ok &= Save(Eyes(true, 480, 200), pictures / "SS_EyeLeft.png");
    ok &= Save(Eyes(false, 480, 200), pictures / "SS_EyeRight.png");
    return ok ? 0 : 1;
}
