/*
 * Finds a picture's size without keeping its decoded pixels.
 */
#include "platform/assets/PictureSize.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/assets/PixelTexture.h"

namespace platform {

PictureSize PictureSizeOf(const Texture2D* picture) {
    if (!picture) return {};
    // Must come before the bytes: a PixelTexture is built with empty ones and would otherwise
    // measure as zero.
    if (auto* pixels = dynamic_cast<const PixelTexture*>(picture)) return {pixels->width(), pixels->height()};
    const std::string& bytes = picture->bytes();
    if (bytes.empty()) return {};
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes SDL_image close rw, even when loading fails.
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) return {};
    PictureSize size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

}  // namespace platform
