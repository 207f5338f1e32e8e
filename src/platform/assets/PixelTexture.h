#pragma once
// A picture given as raw pixels rather than as an encoded file: a video frame. The pixels are RGBA, 8 bits
// a channel, rows from the top, no padding; every change of them bumps the serial, which is how the
// renderer knows to upload the picture again. Changed on the main thread only.
#include <cstdint>
#include <vector>

#include "platform/assets/TextAsset.h"

namespace platform {

class PixelTexture : public Texture2D {
  public:
    PixelTexture() : Texture2D(std::string()) {}

    int width() const { return _width; }
    int height() const { return _height; }
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    uint64_t serial() const { return _serial; }

    // Takes `rgba` (width × height × 4 bytes; anything else is ignored) as the new picture.
    void SetPixels(int width, int height, std::vector<uint8_t> rgba) {
        if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4) return;
        _width = width;
        _height = height;
        _pixels = std::move(rgba);
        ++_serial;
    }
    void Release() override {
        _pixels.clear();
        _pixels.shrink_to_fit();
        _width = _height = 0;
        ++_serial;
    }

  private:
    int _width = 0;
    int _height = 0;
    std::vector<uint8_t> _pixels;
    uint64_t _serial = 0;
};

}  // namespace platform
