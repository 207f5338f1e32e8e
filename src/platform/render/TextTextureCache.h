#pragma once
// Labels drawn into textures, kept per text, pixel size, colour, wrap width and style and reused for as
// long as they are drawn unchanged, so an idle screen never lays out or rasterises text again. Textures
// not drawn for a while are dropped, and beyond a budget of bytes the least recently drawn go first, so
// labels that change every frame hold a flat amount of memory.
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/Vector.h"
#include "platform/render/DrawList.h"
#include "platform/render/FontLibrary.h"
#include "platform/render/TextLayout.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace platform {

enum class HorizontalAlign { Left, Center, Right };

struct TextKey {
    std::string text;
    int pixelSize = 0;
    uint32_t rgb = 0;   // the label's colour; its alpha is applied when drawing
    int wrapWidth = 0;  // pixels; 0: no wrapping
    FontWeight weight = FontWeight::Regular;
    HorizontalAlign align = HorizontalAlign::Left;  // of the lines within the texture
    bool richText = true;
    friend bool operator==(const TextKey&, const TextKey&) = default;
};

struct TextTexture {
    SDL_Texture* texture = nullptr;  // null for text that draws nothing
    int width = 0;
    int height = 0;
};

class TextTextureCache {
  public:
    TextTextureCache(SDL_Renderer* renderer, FontLibrary& fonts);
    ~TextTextureCache();
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // The texture for `key`, rendered now when it is not cached.
    const TextTexture& Get(const TextKey& key);
    // Ends a frame: drops the textures that have not been drawn for `kKeepFrames` frames, then the least
    // recently drawn ones not drawn in this frame while the cache holds more than `kMaxBytes`.
    void EndFrame();
    void Clear();

    // The lines of `key` drawn into a new ARGB surface (the caller frees it); null when nothing shows.
    static SDL_Surface* RenderSurface(FontLibrary& fonts, const TextKey& key);
    // The lines of `key`'s text as they are drawn: its rich text parsed and wrapped, measured by `fonts`.
    static std::vector<TextLine> Lines(FontLibrary& fonts, const TextKey& key);
    // The lines of `key` laid out, and the size of the pixels that hold them.
    struct Prepared {
        std::vector<TextLine> lines;
        int lineSkip = 1;
        int width = 0, height = 0;
    };
    // False when `key` draws nothing (no text, no font).
    static bool Prepare(FontLibrary& fonts, const TextKey& key, Prepared& out);
    // Draws the prepared lines into `out` (ARGB8888, of the prepared size), its pixels all replaced; false
    // when no glyph could be drawn.
    static bool Draw(FontLibrary& fonts, const TextKey& key, const Prepared& text, SDL_Surface* out);

    uint64_t renders() const { return _renders; }
    // Textures destroyed so far: a drawn frame that used one is out of date.
    uint64_t destroyed() const { return _destroyed; }
    // The textures destroyed since the renderer last took these into account.
    TextureChanges& changes() { return _changes; }
    uint64_t hits() const { return _hits; }
    size_t size() const { return _entries.size(); }
    // Pixel bytes of the cached textures.
    size_t bytes() const { return _bytes; }

    static constexpr uint64_t kKeepFrames = 180;
    // A screen's labels take a few MiB; a frame that draws more keeps them all for that frame.
    static constexpr size_t kMaxBytes = size_t{16} << 20;
    static uint32_t PackRgb(Color c);

  private:
    struct Hash {
        size_t operator()(const TextKey& k) const;
    };
    struct Entry;
    using Map = std::unordered_map<TextKey, Entry, Hash>;
    struct Entry {
        TextTexture texture;
        uint64_t lastUsed = 0;
        std::list<Map::iterator>::iterator recent;  // its place in `_recent`
    };
    void Drop(Map::iterator it);

    SDL_Renderer* _renderer;
    FontLibrary& _fonts;
    bool _drawsInPlace = false;  // the renderer's textures are surfaces in memory
    Map _entries;
    std::list<Map::iterator> _recent;  // most recently drawn first
    size_t _bytes = 0;
    uint64_t _frame = 0;
    uint64_t _renders = 0;
    uint64_t _hits = 0;
    uint64_t _destroyed = 0;
    TextureChanges _changes;
};

}  // namespace platform
