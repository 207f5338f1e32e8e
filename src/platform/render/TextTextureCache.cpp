#include "platform/render/TextTextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/base/Log.h"
#include "platform/render/TextLayout.h"

namespace platform {
namespace {

constexpr int kMaxTextureSide = 8192;

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// Copies the glyphs of `src` into `dst` at (x, y), keeping whichever pixel is more opaque: segments of a
// line touch, and a plain blit would let one segment's transparent border cut into its neighbour.
void CoverageBlit(SDL_Surface* src, SDL_Surface* dst, int x, int y, float alpha) {
    for (int row = 0; row < src->h; ++row) {
        int dy = y + row;
        if (dy < 0 || dy >= dst->h) continue;
        auto* s =
            reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(src->pixels) + row * src->pitch);
        auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + dy * dst->pitch);
        for (int col = 0; col < src->w; ++col) {
            int dx = x + col;
            if (dx < 0 || dx >= dst->w) continue;
            uint32_t p = s[col];
            uint32_t a = p >> 24;
            if (alpha < 1) a = static_cast<uint32_t>(std::lround(a * alpha));
            if (a > (d[dx] >> 24)) d[dx] = (a << 24) | (p & 0x00ffffff);
        }
    }
}

}  // namespace

uint32_t TextTextureCache::PackRgb(Color c) {
    return (uint32_t{ToByte(c.r)} << 16) | (uint32_t{ToByte(c.g)} << 8) | ToByte(c.b);
}

size_t TextTextureCache::Hash::operator()(const TextKey& k) const {
    size_t h = std::hash<std::string>{}(k.text);
    auto mix = [&h](uint64_t v) {
        h ^= std::hash<uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    mix(static_cast<uint64_t>(k.pixelSize));
    mix(k.rgb);
    mix(static_cast<uint64_t>(k.wrapWidth));
    mix((static_cast<uint64_t>(k.weight) << 8) | (static_cast<uint64_t>(k.align) << 4) | k.richText);
    return h;
}

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : _renderer(renderer), _fonts(fonts) {}

TextTextureCache::~TextTextureCache() {
    Clear();
}

void TextTextureCache::Clear() {
    for (auto& [key, entry] : _entries) {
        _changes.Note(entry.texture.texture);
        if (entry.texture.texture) SDL_DestroyTexture(entry.texture.texture);
    }
    _destroyed += _entries.size();
    _entries.clear();
    _recent.clear();
    _bytes = 0;
}

void TextTextureCache::Drop(Map::iterator it) {
    _changes.Note(it->second.texture.texture);
    if (it->second.texture.texture) SDL_DestroyTexture(it->second.texture.texture);
    _bytes -= static_cast<size_t>(it->second.texture.width) * it->second.texture.height * 4;
    ++_destroyed;
    _recent.erase(it->second.recent);
    _entries.erase(it);
}

const TextTexture& TextTextureCache::Get(const TextKey& key) {
    if (auto it = _entries.find(key); it != _entries.end()) {
        ++_hits;
        it->second.lastUsed = _frame;
        _recent.splice(_recent.begin(), _recent, it->second.recent);
        return it->second.texture;
    }
    ++_renders;
    Entry entry;
    entry.lastUsed = _frame;
    if (SDL_Surface* surface = RenderSurface(_fonts, key)) {
        entry.texture.texture = SDL_CreateTextureFromSurface(_renderer, surface);
        if (entry.texture.texture) {
            SDL_SetTextureBlendMode(entry.texture.texture, SDL_BLENDMODE_BLEND);
            entry.texture.width = surface->w;
            entry.texture.height = surface->h;
            _bytes += static_cast<size_t>(surface->w) * surface->h * 4;
        } else {
            Log::Error(std::string("text texture: ") + SDL_GetError());
        }
        SDL_FreeSurface(surface);
    }
    auto it = _entries.emplace(key, entry).first;
    _recent.push_front(it);
    it->second.recent = _recent.begin();
    return it->second.texture;
}

void TextTextureCache::EndFrame() {
    // Textures drawn in this frame stay: the frame's draw list and the next frame's comparison use them.
    while (_bytes > kMaxBytes && !_recent.empty() && _recent.back()->second.lastUsed < _frame)
        Drop(_recent.back());
    ++_frame;
    // The first frames (a splash) also warm the fonts, a step a frame, before a page full of text needs them.
    _fonts.WarmStep();
    if (_frame % 30 != 0) return;
    while (!_recent.empty() && _frame - _recent.back()->second.lastUsed > kKeepFrames)
        Drop(_recent.back());
}

SDL_Surface* TextTextureCache::RenderSurface(FontLibrary& fonts, const TextKey& key) {
    if (key.text.empty() || key.pixelSize <= 0) return nullptr;
    if (!fonts.Get(key.pixelSize, key.weight)) return nullptr;
    Color base{((key.rgb >> 16) & 0xff) / 255.0f, ((key.rgb >> 8) & 0xff) / 255.0f, (key.rgb & 0xff) / 255.0f,
               1};
    auto runs = RichText::Parse(key.text, base, key.richText);
    auto measure = [&fonts, &key](std::string_view s) { return fonts.Measure(s, key.pixelSize, key.weight); };
    auto lines = TextLayout::Wrap(runs, key.wrapWidth, measure);
    if (lines.empty()) return nullptr;
    int lineSkip = fonts.LineSkip(key.pixelSize, key.weight);
    int width = 1;
    for (const auto& line : lines)
        width = std::max(width, line.width);
    width = std::min(width, kMaxTextureSide);
    int height = std::min(static_cast<int>(lines.size()) * lineSkip, kMaxTextureSide);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // Transparent pixels carry the label's colour so that filtering at the edges never darkens them.
    SDL_FillRect(out, nullptr, key.rgb & 0x00ffffff);
    bool drewSomething = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        int y = static_cast<int>(i) * lineSkip;
        if (y >= height) break;
        int x = key.align == HorizontalAlign::Left    ? 0
                : key.align == HorizontalAlign::Right ? width - line.width
                                                      : (width - line.width) / 2;
        for (const LineSegment& seg : line.segments) {
            if (seg.text.empty()) continue;
            SDL_Surface* glyphs = fonts.Render(seg.text, key.pixelSize, key.weight, PackRgb(seg.color));
            if (!glyphs) continue;
            SDL_LockSurface(glyphs);
            CoverageBlit(glyphs, out, x + seg.x, y, seg.color.a);
            SDL_UnlockSurface(glyphs);
            SDL_FreeSurface(glyphs);
            drewSomething = true;
        }
    }
    if (!drewSomething) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace platform
