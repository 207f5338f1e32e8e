// Draws the Plane Wars pictures and synthesises its sounds at build time, into the package's content:
//
//     tervane_planewars_content <out folder>
//
// Planes, enemies and bullets are white silhouettes on transparency: the game tints each of an object's two
// layers pure red or pure blue, and white is what lets the tint through unchanged. The explosion is a soft
// white burst the scene tints warm; the backgrounds are dark and nearly grey, so neither colour layer leaks
// into the other eye. Sounds are short and soft, with gentle attacks and no harsh highs.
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

struct P {
    float x, y;
};

// ---- Signed distances in a shape's own frame: x right, y up, the picture spanning about -1..1. ----------

float Circle(P p, P c, float r) {
    return std::hypot(p.x - c.x, p.y - c.y) - r;
}

float Ellipse(P p, P c, float rx, float ry) {
    // Scaled circle: exact enough for drawing at one pixel of antialiasing.
    float k = std::min(rx, ry);
    return std::hypot((p.x - c.x) / rx, (p.y - c.y) / ry) * k - k;
}

float Capsule(P p, P a, P b, float r) {
    float dx = b.x - a.x, dy = b.y - a.y;
    float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)) - r;
}

// Any simple polygon; negative inside.
float Polygon(P p, const std::vector<P>& v) {
    float d = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
        P a = v[j], b = v[i];
        float ex = b.x - a.x, ey = b.y - a.y;
        float t = std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        d = std::min(d, std::hypot(p.x - (a.x + t * ex), p.y - (a.y + t * ey)));
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

// Mirrors a half outline (x >= 0) into a whole polygon.
std::vector<P> Mirrored(std::vector<P> half) {
    std::vector<P> whole = half;
    for (auto it = half.rbegin(); it != half.rend(); ++it)
        if (it->x != 0) whole.push_back({-it->x, it->y});
    return whole;
}

float Union(std::initializer_list<float> ds) {
    return *std::min_element(ds.begin(), ds.end());
}

float Cut(float d, float hole) {
    return std::max(d, -hole);
}

using Shape = std::function<float(P)>;

// ---- Pictures -------------------------------------------------------------------------------------------

struct Picture {
    int w, h;
    std::vector<uint8_t> rgba;
    Picture(int width, int height) : w(width), h(height), rgba(static_cast<size_t>(width * height * 4), 0) {}
};

// A white silhouette of `shape`, the frame -1..1 fitted to the shorter side; `alpha` scales the coverage.
Picture Silhouette(int w, int h, const Shape& shape, float alpha = 1) {
    Picture pic(w, h);
    float scale = std::min(w, h) / 2.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            P p{(x + 0.5f - w / 2.0f) / scale, (h / 2.0f - y - 0.5f) / scale};
            float coverage = std::clamp(0.5f - shape(p) * scale, 0.0f, 1.0f) * alpha;
            uint8_t* px = &pic.rgba[static_cast<size_t>((y * w + x) * 4)];
            px[0] = px[1] = px[2] = 255;
            px[3] = static_cast<uint8_t>(std::lround(coverage * 255));
        }
    return pic;
}

bool Save(const Picture& pic, const fs::path& file) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pic.rgba.data()), pic.w,
                                                              pic.h, 32, pic.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!ok) std::fprintf(stderr, "cannot write %s: %s\n", file.string().c_str(), IMG_GetError());
    return ok;
}

// The player's planes, nose up: the shape grows with the difficulty (more muzzles, wider wings).
float Plane(P p, int variant) {
    float body = Capsule(p, {0, -0.62f}, {0, 0.78f}, 0.14f);
    float d = 0;
    if (variant == 0) {
        float wing = Polygon(p, Mirrored({{0, 0.22f}, {0.86f, -0.12f}, {0.86f, -0.26f}, {0, -0.14f}}));
        float tail = Polygon(p, Mirrored({{0, -0.5f}, {0.36f, -0.74f}, {0.36f, -0.84f}, {0, -0.74f}}));
        d = Union({body, wing, tail});
    } else if (variant == 1) {
        float wing = Polygon(p, Mirrored({{0, 0.3f}, {0.9f, -0.18f}, {0.9f, -0.32f}, {0, -0.18f}}));
        float pods = Union({Capsule(p, {0.62f, -0.3f}, {0.62f, 0.12f}, 0.08f),
                            Capsule(p, {-0.62f, -0.3f}, {-0.62f, 0.12f}, 0.08f)});
        float tail = Polygon(p, Mirrored({{0, -0.46f}, {0.42f, -0.78f}, {0.42f, -0.88f}, {0, -0.76f}}));
        d = Union({body, wing, pods, tail});
    } else {
        float wing = Polygon(p, Mirrored({{0, 0.52f}, {0.94f, -0.34f}, {0.94f, -0.46f}, {0, -0.3f}}));
        float guns = Union({Capsule(p, {0.46f, -0.2f}, {0.46f, 0.36f}, 0.07f),
                            Capsule(p, {-0.46f, -0.2f}, {-0.46f, 0.36f}, 0.07f)});
        float fins =
            Union({Polygon(p, {{0.16f, -0.48f}, {0.3f, -0.92f}, {0.4f, -0.92f}, {0.24f, -0.4f}}),
                   Polygon(p, {{-0.16f, -0.48f}, {-0.24f, -0.4f}, {-0.4f, -0.92f}, {-0.3f, -0.92f}})});
        d = Union({body, wing, guns, fins});
    }
    // The cockpit window lets the background through.
    return Cut(d, Ellipse(p, {0, 0.42f}, 0.065f, 0.15f));
}

// Enemies fly down, so their noses point down (y < 0).
float Enemy(P p, int kind, int skin) {
    if (kind == 1) {
        if (skin == 0) {  // a round drone with two stubby wings and two eyes
            float d = Union({Circle(p, {0, 0}, 0.5f),
                             Polygon(p, Mirrored({{0, 0.2f}, {0.92f, 0.34f}, {0.92f, 0.12f}, {0, -0.2f}}))});
            return Cut(Cut(d, Circle(p, {0.19f, -0.1f}, 0.1f)), Circle(p, {-0.19f, -0.1f}, 0.1f));
        }
        float d = Polygon(p, Mirrored({{0, -0.9f}, {0.8f, 0.5f}, {0.34f, 0.3f}, {0, 0.62f}}));
        return Cut(d, Circle(p, {0, -0.05f}, 0.12f));
    }
    if (kind == 2) {
        float body = Capsule(p, {0, -0.78f}, {0, 0.62f}, 0.16f);
        if (skin == 0) {
            float wing = Polygon(p, Mirrored({{0, -0.3f}, {0.9f, 0.2f}, {0.9f, 0.4f}, {0, 0.18f}}));
            float tail = Polygon(p, Mirrored({{0, 0.46f}, {0.4f, 0.78f}, {0.4f, 0.88f}, {0, 0.74f}}));
            return Cut(Union({body, wing, tail}), Ellipse(p, {0, -0.36f}, 0.07f, 0.16f));
        }
        float wing = Polygon(p, Mirrored({{0, -0.62f}, {0.92f, 0.36f}, {0.5f, 0.3f}, {0, 0.4f}}));
        return Cut(Union({body, wing}), Ellipse(p, {0, -0.3f}, 0.07f, 0.16f));
    }
    // kind 3: a heavy bomber with two engines.
    float body = Capsule(p, {0, -0.72f}, {0, 0.7f}, 0.2f);
    float wing = skin == 0 ? Polygon(p, Mirrored({{0, -0.16f}, {0.96f, 0.02f}, {0.96f, 0.26f}, {0, 0.22f}}))
                           : Polygon(p, Mirrored({{0, -0.34f}, {0.96f, 0.24f}, {0.8f, 0.38f}, {0, 0.26f}}));
    float engines = Union(
        {Capsule(p, {0.5f, -0.28f}, {0.5f, 0.3f}, 0.11f), Capsule(p, {-0.5f, -0.28f}, {-0.5f, 0.3f}, 0.11f)});
    float tail = Polygon(p, Mirrored({{0, 0.5f}, {0.46f, 0.84f}, {0.46f, 0.94f}, {0, 0.84f}}));
    return Cut(Union({body, wing, engines, tail}), Circle(p, {0, -0.42f}, 0.09f));
}

// Bosses, in a frame twice as wide as it is high (x -2..2 scaled into the picture by the caller).
float Boss(P p, int kind, int skin) {
    if (kind == 1) {
        // A flying saucer: a wide disc, a dome and cannons underneath.
        float disc = Ellipse(p, {0, 0}, 0.98f, 0.34f);
        float dome = skin == 0
                         ? Ellipse(p, {0, 0.2f}, 0.42f, 0.36f)
                         : Polygon(p, Mirrored({{0, 0.68f}, {0.36f, 0.5f}, {0.46f, 0.12f}, {0, 0.12f}}));
        float cannons = Union({Capsule(p, {0, -0.3f}, {0, -0.62f}, 0.09f),
                               Capsule(p, {0.5f, -0.2f}, {0.56f, -0.48f}, 0.07f),
                               Capsule(p, {-0.5f, -0.2f}, {-0.56f, -0.48f}, 0.07f)});
        float d = Union({disc, dome, cannons});
        for (int i = -3; i <= 3; ++i)
            d = Cut(d, Circle(p, {i * 0.24f, -0.02f}, 0.055f));
        return d;
    }
    // A mothership: swept wings, a long hull, four cannons.
    float hull = Capsule(p, {0, -0.7f}, {0, 0.6f}, 0.24f);
    float wing = skin == 0 ? Polygon(p, Mirrored({{0, -0.2f}, {0.98f, 0.36f}, {0.98f, 0.58f}, {0, 0.34f}}))
                           : Polygon(p, Mirrored({{0, -0.46f}, {0.98f, 0.1f}, {0.84f, 0.5f}, {0, 0.28f}}));
    float cannons = Union({Capsule(p, {0.34f, 0.0f}, {0.34f, -0.46f}, 0.06f),
                           Capsule(p, {-0.34f, 0.0f}, {-0.34f, -0.46f}, 0.06f),
                           Capsule(p, {0.68f, 0.2f}, {0.68f, -0.2f}, 0.06f),
                           Capsule(p, {-0.68f, 0.2f}, {-0.68f, -0.2f}, 0.06f)});
    float d = Union({hull, wing, cannons});
    return Cut(Cut(d, Ellipse(p, {0, -0.3f}, 0.09f, 0.2f)), Circle(p, {0, 0.24f}, 0.1f));
}

// One frame of the explosion: a star-shaped flash, then a ring that grows and thins while puffs fly out
// ahead of it and shrink.
float Burst(P p, int frame, int frames) {
    float t = (frame + 1.0f) / frames;
    if (frame < 2) {
        float core = Circle(p, {0, 0}, 0.2f + 0.1f * frame);
        float rays = 1e9f;
        for (int i = 0; i < 8; ++i) {
            float a = i * 0.785398f + 0.39f * frame;
            float r = 0.55f + 0.2f * frame;
            rays =
                std::min(rays, Capsule(p, {0, 0}, {r * std::cos(a), r * std::sin(a)}, 0.07f - 0.02f * frame));
        }
        return Union({core, rays});
    }
    float ringR = 0.15f + 0.62f * t;
    float ringW = 0.16f * (1 - t) + 0.025f;
    float d = std::fabs(Circle(p, {0, 0}, ringR)) - ringW;
    for (int i = 0; i < 8; ++i) {
        float a = i * 0.785398f + 0.3f;
        float r = 0.3f + 0.66f * t;
        d = Union({d, Circle(p, {r * std::cos(a), r * std::sin(a)}, 0.14f * (1 - t) + 0.03f)});
    }
    return d;
}

// A dark, nearly grey background: a soft vertical gradient, faint stars and one of three kinds of shapes.
Picture Background(int kind, int w, int h) {
    Picture pic(w, h);
    uint32_t seed = 0x9e3779b9u * static_cast<uint32_t>(kind + 1);
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / 16777216.0f;
    };
    struct Star {
        float x, y, r, v;
    };
    std::vector<Star> stars;
    for (int i = 0; i < 90; ++i)
        stars.push_back({next() * w, next() * h, 0.6f + next() * 1.4f, 0.12f + next() * 0.14f});
    std::vector<Star> blobs;
    for (int i = 0; i < 7; ++i)
        blobs.push_back({next() * w, next() * h, 40 + next() * 90, 0.03f + next() * 0.03f});
    // Slightly different greys per kind; saturation stays under a few percent.
    const float tint[3][3] = {{0.085f, 0.09f, 0.1f}, {0.09f, 0.088f, 0.085f}, {0.08f, 0.085f, 0.085f}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float g = 1.0f - 0.45f * y / h;
            float v[3] = {tint[kind][0] * g, tint[kind][1] * g, tint[kind][2] * g};
            float add = 0;
            if (kind == 0) {
                for (auto& s : stars)
                    add += std::clamp(s.r - std::hypot(x - s.x, y - s.y), 0.0f, 1.0f) * s.v;
            } else if (kind == 1) {
                for (auto& b : blobs)
                    add += std::clamp(1 - std::hypot(x - b.x, y - b.y) / b.r, 0.0f, 1.0f) * b.v;
                for (auto& s : stars)
                    add += std::clamp(s.r - std::hypot(x - s.x, y - s.y), 0.0f, 1.0f) * s.v * 0.6f;
            } else {
                // Faint diagonal lanes, like a far-away road network seen from above.
                float lane = std::fabs(std::fmod(x * 0.6f + y * 0.8f, 120.0f) - 60.0f);
                add += std::clamp(1.5f - lane, 0.0f, 1.0f) * 0.05f;
                for (auto& s : stars)
                    add += std::clamp(s.r - std::hypot(x - s.x, y - s.y), 0.0f, 1.0f) * s.v * 0.5f;
            }
            uint8_t* px = &pic.rgba[static_cast<size_t>((y * w + x) * 4)];
            for (int c = 0; c < 3; ++c)
                px[c] = static_cast<uint8_t>(std::lround(std::clamp(v[c] + add, 0.0f, 1.0f) * 255));
            px[3] = 255;
        }
    return pic;
}

// ---- Sounds ---------------------------------------------------------------------------------------------

using gamegen::Envelope;
using gamegen::kRate;
using gamegen::SaveWav;

std::vector<float> Shot() {
    std::vector<float> s(static_cast<size_t>(kRate * 0.09f));
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        phase += 2 * M_PI * (880 - 3600 * t) / kRate;
        s[i] = 0.22f * Envelope(t, 0.004f, 0.03f) * static_cast<float>(std::sin(phase));
    }
    return s;
}

std::vector<float> Explosion() {
    std::vector<float> s(static_cast<size_t>(kRate * 0.55f));
    uint32_t seed = 12345;
    float low = 0, lower = 0;
    double phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        float noise = (seed >> 8) / 8388608.0f - 1.0f;
        // Two low-pass stages take the hiss off the noise: a soft "poof", not a bang.
        low += 0.08f * (noise - low);
        lower += 0.12f * (low - lower);
        phase += 2 * M_PI * (110 - 80 * t) / kRate;
        s[i] = Envelope(t, 0.01f, 0.14f) * (0.9f * lower + 0.18f * static_cast<float>(std::sin(phase)));
    }
    return s;
}

// A soft descending melody of sine tones with a little second harmonic (a music-box colour).
std::vector<float> Melody(const std::vector<std::pair<float, float>>& notes) {
    float total = 0;
    for (auto& n : notes)
        total += n.second;
    std::vector<float> s(static_cast<size_t>(kRate * (total + 0.4f)), 0.0f);
    float start = 0;
    for (auto& [freq, length] : notes) {
        size_t from = static_cast<size_t>(start * kRate);
        size_t count = static_cast<size_t>((length + 0.4f) * kRate);
        for (size_t i = 0; i < count && from + i < s.size(); ++i) {
            float t = static_cast<float>(i) / kRate;
            float tone = std::sin(2 * static_cast<float>(M_PI) * freq * t) +
                         0.2f * std::sin(4 * static_cast<float>(M_PI) * freq * t);
            s[from + i] += 0.2f * Envelope(t, 0.008f, 0.22f) * tone;
        }
        start += length;
    }
    return s;
}

}  // namespace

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
    bool ok = true;
    fs::path sprites = out / "Sprites";
    for (int v = 0; v < 3; ++v)
        ok &= Save(Silhouette(128, 128, [v](P p) { return Plane(p, v); }),
                   sprites / ("PlaneWars_Plane" + std::to_string(v) + ".png"));
    const int enemySize[4] = {0, 96, 112, 136};
    for (int kind = 1; kind <= 3; ++kind)
        for (int skin = 0; skin < 2; ++skin)
            ok &= Save(
                Silhouette(enemySize[kind], enemySize[kind], [=](P p) { return Enemy(p, kind, skin); }),
                sprites / ("PlaneWars_Enemy" + std::to_string(kind) + "_" + std::to_string(skin) + ".png"));
    const int bossSize[3][2] = {{0, 0}, {256, 160}, {300, 180}};
    for (int kind = 1; kind <= 2; ++kind)
        for (int skin = 0; skin < 2; ++skin) {
            int w = bossSize[kind][0], h = bossSize[kind][1];
            // The boss frame is -1..1 across the width: stretch y so the drawing fills the height.
            float aspect = static_cast<float>(w) / h;
            ok &= Save(
                Silhouette(w, h,
                           [=](P p) {
                               return Boss({p.x / aspect, p.y}, kind, skin);
                           }),
                sprites / ("PlaneWars_Boss" + std::to_string(kind) + "_" + std::to_string(skin) + ".png"));
        }
    ok &= Save(Silhouette(16, 44,
                          [](P p) {
                              return Capsule(p, {0, -1.8f}, {0, 1.8f}, 0.9f);
                          }),
               sprites / "PlaneWars_PlayerBullet.png");
    ok &= Save(Silhouette(26, 26,
                          [](P p) {
                              return Circle(p, {0, 0}, 0.88f);
                          }),
               sprites / "PlaneWars_EnemyBullet.png");
    ok &= Save(Silhouette(38, 38,
                          [](P p) {
                              return Union({Polygon(p, {{0, -0.95f}, {0.5f, 0}, {0, 0.95f}, {-0.5f, 0}}),
                                            Circle(p, {0, 0}, 0.45f)});
                          }),
               sprites / "PlaneWars_BossBullet.png");
    constexpr int kBurstFrames = 8;
    for (int f = 0; f < kBurstFrames; ++f) {
        float fade = 1.0f - 0.75f * f / (kBurstFrames - 1);
        ok &= Save(Silhouette(
                       160, 160, [f](P p) { return Burst(p, f, kBurstFrames); }, fade),
                   sprites / ("PlaneWars_Boom" + std::to_string(f) + ".png"));
    }
    for (int kind = 0; kind < 3; ++kind)
        ok &= Save(Background(kind, 375, 812),
                   sprites / ("PlaneWars_Background" + std::to_string(kind) + ".png"));

    fs::path sounds = out / "Sounds";
    ok &= SaveWav(Shot(), sounds / "PlaneWars_Shot.wav");
    ok &= SaveWav(Explosion(), sounds / "PlaneWars_Boom.wav");
    // Game over: a falling triad (G E C), and a slower "oh well" of two falling steps.
    ok &= SaveWav(Melody({{784, 0.16f}, {659, 0.16f}, {523, 0.3f}}), sounds / "PlaneWars_Lose0.wav");
    ok &= SaveWav(Melody({{587, 0.24f}, {494, 0.24f}, {392, 0.42f}}), sounds / "PlaneWars_Lose1.wav");
    return ok ? 0 : 1;
}
