#pragma once
// A text or binary file shipped as an asset.
#include <string>

#include "platform/base/Asset.h"

namespace platform {

class TextAsset : public Asset {
  public:
    explicit TextAsset(std::string bytes) : _bytes(std::move(bytes)) {}
    const std::string& text() const { return _bytes; }
    const std::string& bytes() const { return _bytes; }
    void Release() override {
        _bytes.clear();
        _bytes.shrink_to_fit();
    }

  private:
    std::string _bytes;
};

// Encoded picture and sound files; the drawing and audio back ends decode them.
class Texture2D : public TextAsset {
  public:
    using TextAsset::TextAsset;
};

class AudioClip : public TextAsset {
  public:
    using TextAsset::TextAsset;
};

}  // namespace platform
