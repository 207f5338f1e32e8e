/*
 * Makes SDL textures from pictures on demand and keeps them by the picture's address. Encoded
 * pictures are decoded once, while pixel pictures keep one texture that is uploaded again when
 * their serial changes. Entries refer to their picture weakly, so the cache keeps none alive and
 * has to check that an address still means the same picture. EndFrame advances the clock that ages
 * the entries.
 */
#include "platform/render/SpriteTextureCache.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/assets/PixelTexture.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Log.h"

namespace platform {

SpriteTextureCache::SpriteTextureCache(SDL_Renderer* renderer) : _renderer(renderer) {
    // IMG_Load_RW works without it, but then loads the decoders on first use, in the middle of a frame.
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

SpriteTextureCache::~SpriteTextureCache() {
    for (auto& [key, entry] : _entries)
        Drop(entry);
}

// The texture is noted before it is destroyed, while its handle is still valid. The entry itself
// stays, so callers erase or refill it.
void SpriteTextureCache::Drop(Entry& entry) {
    if (entry.texture) {
        _changes.Note(entry.texture);
        SDL_DestroyTexture(entry.texture);
        ++_destroyed;
    }
    entry.texture = nullptr;
}

SDL_Texture* SpriteTextureCache::GetPixels(const std::shared_ptr<Texture2D>& picture,
                                           const PixelTexture& pixels) {
    if (pixels.width() <= 0 || pixels.height() <= 0) return nullptr;
    auto it = _entries.find(picture.get());
    // A new picture can be allocated at a freed one's address; the weak reference tells them
    // apart.
    if (it != _entries.end() && it->second.asset.lock() != picture) {
        Drop(it->second);
        _entries.erase(it);
        it = _entries.end();
    }
    if (it == _entries.end()) {
        Entry entry;
        entry.asset = picture;
        it = _entries.emplace(picture.get(), entry).first;
    }
    Entry& entry = it->second;
    entry.lastUsed = _frame;
    // A texture's size is fixed once created, so a resized picture needs a new one.
    if (entry.texture && (entry.width != pixels.width() || entry.height != pixels.height())) Drop(entry);
    if (!entry.texture) {
        entry.texture = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                          pixels.width(), pixels.height());
        if (!entry.texture) {
            Log::Error("picture '" + picture->name() + "' cannot be drawn: " + SDL_GetError());
            return nullptr;
        }
        entry.width = pixels.width();
        entry.height = pixels.height();
        // The new texture has no content yet; resetting the serial makes the comparison below
        // upload a picture whose serial is not 0.
        entry.serial = 0;
    }
    if (entry.serial != pixels.serial()) {
        SDL_UpdateTexture(entry.texture, nullptr, pixels.pixels().data(), pixels.width() * 4);
        entry.serial = pixels.serial();
        ++_updates;
        // The handle is unchanged but its content is not, so this has to be noted as well.
        _changes.Note(entry.texture);
    }
    return entry.texture;
}

SDL_Texture* SpriteTextureCache::Get(const std::shared_ptr<Texture2D>& picture) {
    if (!picture) return nullptr;
    if (auto* pixels = dynamic_cast<const PixelTexture*>(picture.get())) return GetPixels(picture, *pixels);
    if (picture->bytes().empty()) return nullptr;
    auto it = _entries.find(picture.get());
    // The same address may be a newer asset once the old one is gone.
    if (it != _entries.end() &&
        (it->second.asset.lock() != picture || it->second.bytes != picture->bytes().size())) {
        Drop(it->second);
        _entries.erase(it);
        it = _entries.end();
    }
    if (it != _entries.end()) {
        it->second.lastUsed = _frame;
        return it->second.texture;
    }
    Entry entry;
    entry.asset = picture;
    entry.bytes = picture->bytes().size();
    entry.lastUsed = _frame;
    ++_decodes;
    const std::string& bytes = picture->bytes();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes IMG_Load_RW close `rw`, also when decoding fails.
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (surface) {
        entry.texture = SDL_CreateTextureFromSurface(_renderer, surface);
        SDL_FreeSurface(surface);
    }
    if (entry.texture) {
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    } else {
        Log::Error("picture '" + picture->name() + "' cannot be drawn: " + IMG_GetError());
    }
    // A failed picture is stored too, with a null texture, so it is not decoded and logged again
    // on each request.
    return _entries.emplace(picture.get(), entry).first->second.texture;
}

void SpriteTextureCache::EndFrame() {
    ++_frame;
    // Sweeping only each 60th frame lets an unused entry outlive kKeepFrames by up to 59 frames.
    if (_frame % 60 != 0) return;
    for (auto it = _entries.begin(); it != _entries.end();) {
        auto asset = it->second.asset.lock();
        bool stale =
            !asset || asset->bytes().size() != it->second.bytes || _frame - it->second.lastUsed > kKeepFrames;
        if (stale) {
            Drop(it->second);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace platform
