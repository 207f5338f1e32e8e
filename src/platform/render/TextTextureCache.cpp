/*
 * Renders labels into SDL textures and keeps them in a map, beside a list of map iterators ordered
 * by last use. Get returns a cached entry or runs Prepare, which wraps the text and sizes the
 * pixels, and then Draw, which paints the lines; RenderSurface takes the same two steps without
 * the cache. EndFrame advances the frame counter that Get stamps on entries and evicts from the
 * tail of the list, so it runs once a frame, after drawing. Map, list and byte count have to
 * change together.
 */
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

}  // namespace

// Alpha is left out, so labels that differ only in opacity share one texture. Channels are clamped
// and rounded: (1, 0.5, 0) gives 0xff8000.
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
    // The small fields take separate bits: centred rich text sets 0x10 and 0x01, below the weight,
    // which starts at bit 8.
    mix((static_cast<uint64_t>(k.weight) << 8) | (static_cast<uint64_t>(k.align) << 4) | k.richText);
    return h;
}

TextTextureCache::TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts)
    : _renderer(renderer), _fonts(fonts) {
    SDL_RendererInfo info{};
    _drawsInPlace =
        renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
}

TextTextureCache::~TextTextureCache() {
    Clear();
}

void TextTextureCache::Clear() {
    for (auto& [key, entry] : _entries) {
        // The address is noted because SDL may give it to a later texture, and a comparison by
        // pointer would then see no change.
        _changes.Note(entry.texture.texture);
        if (entry.texture.texture) SDL_DestroyTexture(entry.texture.texture);
    }
    _destroyed += _entries.size();
    _entries.clear();
    _recent.clear();
    _bytes = 0;
}

// Takes the iterator by value because EndFrame passes `_recent.back()`, and that list node is
// erased here before the map entry. An entry without a texture has a size of zero, so it takes no
// bytes off.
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
        // Splicing moves the node itself, so the list iterator stored in the entry stays valid.
        _recent.splice(_recent.begin(), _recent, it->second.recent);
        return it->second.texture;
    }
    ++_renders;
    Entry entry;
    entry.lastUsed = _frame;
    Prepared text;
    // Text that shows nothing is still stored below, with a null texture, so repeated draws do not
    // lay it out again.
    if (Prepare(_fonts, key, text)) {
        SDL_Texture* texture = nullptr;
        bool drew = false, failed = false;
        if (_drawsInPlace) {
            // The software renderer's texture is a surface in memory: drawn straight into it, with no surface
            // to fill and then copy.
            texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        text.width, text.height);
            void* pixels = nullptr;
            int pitch = 0;
            if (texture && SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
                if (SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(
                        pixels, text.width, text.height, 32, pitch, SDL_PIXELFORMAT_ARGB8888)) {
                    // The locked pixels need not hold anything meaningful: Draw fills the whole
                    // surface before it paints.
                    drew = Draw(_fonts, key, text, target);
                    // Frees only the wrapper; the pixels belong to the locked texture.
                    SDL_FreeSurface(target);
                } else {
                    failed = true;
                }
                SDL_UnlockTexture(texture);
            } else {
                failed = true;
            }
        } else if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, text.width, text.height, 32,
                                                                         SDL_PIXELFORMAT_ARGB8888)) {
            // A GPU texture: drawn into memory and uploaded once, keeping no copy of the pixels beside it.
            if (Draw(_fonts, key, text, surface)) {
                texture = SDL_CreateTextureFromSurface(_renderer, surface);
                drew = texture != nullptr;
                failed = !drew;
            }
            SDL_FreeSurface(surface);
        } else {
            failed = true;
        }
        // Finding no glyph to draw is not a failure and is not logged.
        if (failed) Log::Error(std::string("text texture: ") + SDL_GetError());
        if (drew) {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            entry.texture = {texture, text.width, text.height};
            // Four bytes a pixel, the same sum that Drop takes off again: 200 by 50 adds 40000.
            _bytes += static_cast<size_t>(text.width) * text.height * 4;
        } else if (texture) {
            SDL_DestroyTexture(texture);  // nothing shows: no texture, as for empty text
        }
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
    // Advanced after the budget loop, which compares with the frame just drawn.
    ++_frame;
    // The first frames (a splash) also warm the fonts, a step a frame, before a page full of text needs them.
    _fonts.WarmStep();
    // Age is checked on each thirtieth frame. A label last drawn in frame 5 is 175 frames old at
    // frame 180 and stays; at frame 210 it is 205 old, over kKeepFrames, and goes. The list is in
    // order of last use, so the loop can stop at the first entry that is young enough.
    if (_frame % 30 != 0) return;
    while (!_recent.empty() && _frame - _recent.back()->second.lastUsed > kKeepFrames)
        Drop(_recent.back());
}

std::vector<TextLine> TextTextureCache::Lines(FontLibrary& fonts, const TextKey& key) {
    Color base{((key.rgb >> 16) & 0xff) / 255.0f, ((key.rgb >> 8) & 0xff) / 255.0f, (key.rgb & 0xff) / 255.0f,
               1};
    auto runs = RichText::Parse(key.text, base, key.richText);
    // Measures with the size and weight that Draw uses, so the wrapped widths belong to the glyphs
    // drawn.
    auto measure = [&fonts, &key](std::string_view s) { return fonts.Measure(s, key.pixelSize, key.weight); };
    return TextLayout::Wrap(runs, key.wrapWidth, measure);
}

bool TextTextureCache::Prepare(FontLibrary& fonts, const TextKey& key, Prepared& out) {
    if (key.text.empty() || key.pixelSize <= 0) return false;
    if (!fonts.Get(key.pixelSize, key.weight)) return false;
    out.lines = Lines(fonts, key);
    if (out.lines.empty()) return false;
    out.lineSkip = fonts.LineSkip(key.pixelSize, key.weight);
    // Starts at 1 so that text made only of line breaks still gets a valid width.
    out.width = 1;
    for (const auto& line : out.lines)
        out.width = std::max(out.width, line.width);
    out.width = std::min(out.width, kMaxTextureSide);
    // 400 lines of 24 pixels would need 9600, so the height is held at 8192; Draw then stops at
    // line index 342, whose top would be 8208.
    out.height = std::min(static_cast<int>(out.lines.size()) * out.lineSkip, kMaxTextureSide);
    return true;
}

bool TextTextureCache::Draw(FontLibrary& fonts, const TextKey& key, const Prepared& text, SDL_Surface* out) {
    // Transparent pixels carry the label's colour so that filtering at the edges never darkens them.
    SDL_FillRect(out, nullptr, key.rgb & 0x00ffffff);
    bool drewSomething = false;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        const TextLine& line = text.lines[i];
        int y = static_cast<int>(i) * text.lineSkip;
        if (y >= text.height) break;
        // In a texture 100 wide, a line of 60 starts at 0 for left, 40 for right and 20 for
        // centre.
        int x = key.align == HorizontalAlign::Left    ? 0
                : key.align == HorizontalAlign::Right ? text.width - line.width
                                                      : (text.width - line.width) / 2;
        for (const LineSegment& seg : line.segments) {
            if (seg.text.empty()) continue;
            if (fonts.Draw(seg.text, key.pixelSize, key.weight, PackRgb(seg.color), seg.color.a, out,
                           x + seg.x, y) > 0)
                drewSomething = true;
        }
    }
    return drewSomething;
}

SDL_Surface* TextTextureCache::RenderSurface(FontLibrary& fonts, const TextKey& key) {
    Prepared text;
    if (!Prepare(fonts, key, text)) return nullptr;
    SDL_Surface* out =
        SDL_CreateRGBSurfaceWithFormat(0, text.width, text.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    // The surface passes to the caller only if something was drawn; otherwise it is freed here.
    if (!Draw(fonts, key, text, out)) {
        SDL_FreeSurface(out);
        return nullptr;
    }
    return out;
}

}  // namespace platform
