#pragma once
// The app's fonts, opened once per pixel size and weight: Noto Sans CJK from the data folder's "Fonts"
// (its Simplified Chinese face), else from the system's font folder.
#include <filesystem>
#include <map>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace platform {

enum class FontWeight { Regular, Bold };

class FontLibrary {
  public:
    // `folder` holds NotoSansCJK-Regular.ttc and NotoSansCJK-Bold.ttc; empty: the data folder's "Fonts".
    explicit FontLibrary(std::filesystem::path folder = {});
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Null when no font file can be opened (logged once).
    TTF_Font* Get(int pixelSize, FontWeight weight);

    // The face of the collection that draws Simplified Chinese.
    static constexpr long kSimplifiedChineseFace = 2;

  private:
    std::filesystem::path FileFor(FontWeight weight) const;

    std::filesystem::path _folder;
    std::map<std::pair<int, FontWeight>, TTF_Font*> _fonts;
    bool _ttfReady = false;
    bool _reported = false;
};

}  // namespace platform
