#pragma once
// Filled rectangles with or without rounded corners, as draw commands. A rounded rectangle is four
// corners cut from one anti-aliased disc texture and three plain rectangles between them, so every size
// of one radius and colour shares a single small texture. The colour is in the texture rather than
// applied when copying, which is several times faster for SDL's software renderer.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/base/Vector.h"
#include "platform/render/DrawList.h"

namespace platform {

class ShapePainter {
  public:
    explicit ShapePainter(SDL_Renderer* renderer) : _renderer(renderer) {}
    ~ShapePainter();
    ShapePainter(const ShapePainter&) = delete;
    ShapePainter& operator=(const ShapePainter&) = delete;

    // `color` is straight (not premultiplied) RGBA; `radius` in pixels, clamped to half the shorter side.
    void Fill(DrawList& list, const PixelRect& rect, int radius, Color color);
    // A line of `width` pixels just inside the edge of the same shape, drawn over whatever fills it.
    void Outline(DrawList& list, const PixelRect& rect, int radius, int width, Color color);

    // The coverage, in [0, 1], of the pixel (x, y) by a disc of `radius` centred at (radius, radius).
    static float DiscCoverage(int x, int y, int radius);
    // DiscCoverage of the pixels (0..2 * radius - 1, y) into `out`, sampling only those on the edge.
    static void CoverageRow(int y, int radius, float* out);

    size_t discTextures() const { return _discs.size(); }
    // Textures destroyed so far: a drawn frame that used one is out of date.
    uint64_t destroyed() const { return _destroyed; }
    // The textures destroyed since the renderer last took these into account.
    TextureChanges& changes() { return _changes; }

    static constexpr size_t kMaxDiscs = 128;

  private:
    // A disc (ring width 0) or a ring of `ring` pixels, coloured `rgb`, for the corners.
    SDL_Texture* Disc(int radius, uint32_t rgb, int ring = 0);

    SDL_Renderer* _renderer;
    std::map<std::pair<std::pair<int, int>, uint32_t>, SDL_Texture*> _discs;
    uint64_t _destroyed = 0;
    TextureChanges _changes;
};

}  // namespace platform
