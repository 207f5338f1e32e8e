#pragma once
// Pictures decoded into textures once per picture asset (PNG or JPEG bytes, through SDL_image), and raw
// pixel pictures (video frames) uploaded again whenever their pixels change. An entry goes when its asset
// is gone or has been released, or after it has not been drawn for a while.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "platform/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class PixelTexture;
class Texture2D;

class SpriteTextureCache {
  public:
    explicit SpriteTextureCache(SDL_Renderer* renderer);
    ~SpriteTextureCache();
    SpriteTextureCache(const SpriteTextureCache&) = delete;
    SpriteTextureCache& operator=(const SpriteTextureCache&) = delete;

    // Null when the bytes are not a picture (logged once per asset) or the asset was released.
    SDL_Texture* Get(const std::shared_ptr<Texture2D>& picture);
    void EndFrame();

    uint64_t decodes() const { return _decodes; }
    // Textures destroyed so far: a drawn frame that used one is out of date.
    uint64_t destroyed() const { return _destroyed; }
    // Pixel pictures uploaded again so far: a drawn frame that used one shows old pixels.
    uint64_t updates() const { return _updates; }
    // The textures destroyed or given new pixels since the renderer last took these into account.
    TextureChanges& changes() { return _changes; }
    size_t size() const { return _entries.size(); }

    static constexpr uint64_t kKeepFrames = 600;

  private:
    struct Entry {
        std::weak_ptr<Texture2D> asset;
        SDL_Texture* texture = nullptr;
        size_t bytes = 0;
        uint64_t lastUsed = 0;
        // Pixel pictures: the texture's size and the pixels' serial it holds.
        int width = 0;
        int height = 0;
        uint64_t serial = 0;
    };
    void Drop(Entry& entry);
    SDL_Texture* GetPixels(const std::shared_ptr<Texture2D>& picture, const PixelTexture& pixels);

    SDL_Renderer* _renderer;
    std::unordered_map<const Texture2D*, Entry> _entries;
    uint64_t _frame = 0;
    uint64_t _decodes = 0;
    uint64_t _destroyed = 0;
    uint64_t _updates = 0;
    TextureChanges _changes;
};

}  // namespace platform
