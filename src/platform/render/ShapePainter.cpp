#include "platform/render/ShapePainter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {
namespace {
constexpr int kSubsamples = 4;
}

ShapePainter::~ShapePainter() {
    for (auto& [key, t] : _discs)
        if (t) SDL_DestroyTexture(t);
}

float ShapePainter::DiscCoverage(int x, int y, int radius) {
    // Sub-sampled on a 4x4 grid: exact enough for an edge and cheap, since each disc is built once.
    float r = static_cast<float>(radius);
    int inside = 0;
    for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
            float px = x + (sx + 0.5f) / kSubsamples - r;
            float py = y + (sy + 0.5f) / kSubsamples - r;
            if (px * px + py * py <= r * r) ++inside;
        }
    }
    return static_cast<float>(inside) / (kSubsamples * kSubsamples);
}

void ShapePainter::CoverageRow(int y, int radius, float* out) {
    // The pixels far enough inside the circle are covered and those far enough outside are not; only the
    // ones near the edge are sampled. "Far enough" leaves a margin well beyond the rounding of the samples'
    // sums and a pixel more, so every pixel gets exactly what sampling it would give.
    int side = 2 * radius;
    double r2 = static_cast<double>(radius) * radius, margin = 2.0 * radius + 1;
    double cy = y - static_cast<double>(radius);
    double farY = std::max(std::abs(cy), std::abs(cy + 1));
    double nearY = cy > 0 ? cy : (cy + 1 < 0 ? -(cy + 1) : 0);
    // Covered: the farthest corner within a of the centre across, i.e. radius - a <= x <= radius + a - 1.
    int in0 = side, in1 = -1;
    if (double inside = r2 - margin - farY * farY; inside > 0) {
        double a = std::sqrt(inside) - 1;
        in0 = static_cast<int>(std::ceil(radius - a));
        in1 = static_cast<int>(std::floor(radius + a - 1));
    }
    // Not covered: the nearest point at least b across from the centre: x <= radius - b - 1 or x >= radius +
    // b.
    double b = std::sqrt(r2 + margin - nearY * nearY) + 1;
    int out0 = static_cast<int>(std::floor(radius - b - 1)), out1 = static_cast<int>(std::ceil(radius + b));
    for (int x = 0; x < side; ++x) {
        if (x >= in0 && x <= in1) {
            out[x] = 1;
        } else if (x <= out0 || x >= out1) {
            out[x] = 0;
        } else {
            out[x] = DiscCoverage(x, y, radius);
        }
    }
}

SDL_Texture* ShapePainter::Disc(int radius, uint32_t rgb, int ring) {
    auto key = std::make_pair(std::make_pair(radius, ring), rgb);
    if (auto it = _discs.find(key); it != _discs.end()) return it->second;
    if (_discs.size() >= kMaxDiscs) {
        for (auto& [k, t] : _discs) {
            _changes.Note(t);
            if (t) SDL_DestroyTexture(t);
        }
        _destroyed += _discs.size();
        _discs.clear();
    }
    int side = radius * 2;
    SDL_Texture* texture = nullptr;
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_LockSurface(s);
        // A ring is the disc less a smaller one about the same centre.
        int inner = radius - ring;
        std::vector<float> outerRow(static_cast<size_t>(side)),
            innerRow(static_cast<size_t>(std::max(0, 2 * inner)));
        for (int y = 0; y < side; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
            CoverageRow(y, radius, outerRow.data());
            bool ringRow = ring > 0 && inner > 0 && y >= ring && y < ring + 2 * inner;
            if (ringRow) CoverageRow(y - ring, inner, innerRow.data());
            for (int x = 0; x < side; ++x) {
                float coverage = outerRow[x];
                if (ringRow && x >= ring && x < ring + 2 * inner)
                    coverage = std::max(0.0f, coverage - innerRow[x - ring]);
                row[x] = (uint32_t{DrawList::ToByte(coverage)} << 24) | (rgb & 0x00ffffff);
            }
        }
        SDL_UnlockSurface(s);
        texture = SDL_CreateTextureFromSurface(_renderer, s);
        if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(s);
    }
    _discs[key] = texture;
    return texture;
}

void ShapePainter::Fill(DrawList& list, const PixelRect& rect, int radius, Color color) {
    if (rect.w <= 0 || rect.h <= 0 || color.a <= 0) return;
    radius = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
    uint32_t rgb = (uint32_t{DrawList::ToByte(color.r)} << 16) | (uint32_t{DrawList::ToByte(color.g)} << 8) |
                   DrawList::ToByte(color.b);
    SDL_Texture* disc = radius > 0 ? Disc(radius, rgb) : nullptr;
    if (!disc) {
        list.Fill(rect, color);
        return;
    }
    // The middle column, full height, and the two side bands between the corners.
    list.Fill({rect.x + radius, rect.y, rect.w - 2 * radius, rect.h}, color);
    list.Fill({rect.x, rect.y + radius, radius, rect.h - 2 * radius}, color);
    list.Fill({rect.x + rect.w - radius, rect.y + radius, radius, rect.h - 2 * radius}, color);
    int x1 = rect.x + rect.w - radius, y1 = rect.y + rect.h - radius;
    const PixelRect src[4] = {{0, 0, radius, radius},
                              {radius, 0, radius, radius},
                              {0, radius, radius, radius},
                              {radius, radius, radius, radius}};
    const PixelRect dst[4] = {{rect.x, rect.y, radius, radius},
                              {x1, rect.y, radius, radius},
                              {rect.x, y1, radius, radius},
                              {x1, y1, radius, radius}};
    Color alphaOnly{1, 1, 1, color.a};
    for (int i = 0; i < 4; ++i)
        list.Copy(disc, &src[i], dst[i], alphaOnly);
}

void ShapePainter::Outline(DrawList& list, const PixelRect& rect, int radius, int width, Color color) {
    if (rect.w <= 0 || rect.h <= 0 || color.a <= 0 || width <= 0) return;
    width = std::min(width, std::min(rect.w, rect.h) / 2);
    radius = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
    uint32_t rgb = (uint32_t{DrawList::ToByte(color.r)} << 16) | (uint32_t{DrawList::ToByte(color.g)} << 8) |
                   DrawList::ToByte(color.b);
    SDL_Texture* ring = radius > width ? Disc(radius, rgb, width) : nullptr;
    int corner = ring ? radius : 0;
    // The four sides between the corners, then the corners cut from one ring.
    list.Fill({rect.x + corner, rect.y, rect.w - 2 * corner, width}, color);
    list.Fill({rect.x + corner, rect.y + rect.h - width, rect.w - 2 * corner, width}, color);
    int sideTop = ring ? corner : width;
    list.Fill({rect.x, rect.y + sideTop, width, rect.h - 2 * sideTop}, color);
    list.Fill({rect.x + rect.w - width, rect.y + sideTop, width, rect.h - 2 * sideTop}, color);
    if (!ring) return;
    int x1 = rect.x + rect.w - radius, y1 = rect.y + rect.h - radius;
    const PixelRect src[4] = {{0, 0, radius, radius},
                              {radius, 0, radius, radius},
                              {0, radius, radius, radius},
                              {radius, radius, radius, radius}};
    const PixelRect dst[4] = {{rect.x, rect.y, radius, radius},
                              {x1, rect.y, radius, radius},
                              {rect.x, y1, radius, radius},
                              {x1, y1, radius, radius}};
    Color alphaOnly{1, 1, 1, color.a};
    for (int i = 0; i < 4; ++i)
        list.Copy(ring, &src[i], dst[i], alphaOnly);
}

}  // namespace platform
