#pragma once
// The pixel size of a picture asset: what an image is sized by when it shows the picture at its own size.
namespace platform {

class Texture2D;

struct PictureSize {
    int width = 0;
    int height = 0;
    explicit operator bool() const { return width > 0 && height > 0; }
};

// Zero for a missing or released picture, or bytes that are no picture. Encoded pictures are decoded to
// find out, so callers that need it often keep the answer.
PictureSize PictureSizeOf(const Texture2D* picture);

}  // namespace platform
