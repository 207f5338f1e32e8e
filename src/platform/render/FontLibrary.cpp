#include "platform/render/FontLibrary.h"

#include <SDL_ttf.h>

#include <algorithm>

#include "platform/app/Application.h"
#include "platform/base/Log.h"

namespace platform {
namespace {
const char* kSystemFontFolder = "/usr/share/fonts/opentype/noto";

const char* FileName(FontWeight weight) {
    return weight == FontWeight::Bold ? "NotoSansCJK-Bold.ttc" : "NotoSansCJK-Regular.ttc";
}
}  // namespace

FontLibrary::FontLibrary(std::filesystem::path folder)
    : _folder(folder.empty() ? Application::StreamingAssetsPath() / "Fonts" : std::move(folder)) {
    // SDL_ttf counts its users: each library initialises and quits it once.
    _ttfReady = TTF_Init() == 0;
    if (!_ttfReady) Log::Error(std::string("SDL_ttf: ") + TTF_GetError());
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : _fonts)
        if (font) TTF_CloseFont(font);
    if (_ttfReady) TTF_Quit();
}

std::filesystem::path FontLibrary::FileFor(FontWeight weight) const {
    std::error_code ec;
    auto own = _folder / FileName(weight);
    if (std::filesystem::exists(own, ec)) return own;
    auto system = std::filesystem::path(kSystemFontFolder) / FileName(weight);
    if (std::filesystem::exists(system, ec)) return system;
    return {};
}

TTF_Font* FontLibrary::Get(int pixelSize, FontWeight weight) {
    pixelSize = std::clamp(pixelSize, 1, 1000);
    auto key = std::make_pair(pixelSize, weight);
    if (auto it = _fonts.find(key); it != _fonts.end()) return it->second;
    if (!_ttfReady) return nullptr;
    TTF_Font* font = nullptr;
    auto file = FileFor(weight);
    if (!file.empty()) font = TTF_OpenFontIndex(file.c_str(), pixelSize, kSimplifiedChineseFace);
    if (!font && weight == FontWeight::Bold) {
        // No bold face: draw the regular one emboldened.
        file = FileFor(FontWeight::Regular);
        if (!file.empty()) font = TTF_OpenFontIndex(file.c_str(), pixelSize, kSimplifiedChineseFace);
        if (font) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    }
    if (!font && !_reported) {
        _reported = true;
        Log::Error("no font to draw text with: " + (_folder / FileName(weight)).string() + ": " +
                   (file.empty() ? std::string("missing") : std::string(TTF_GetError())));
    }
    _fonts[key] = font;
    return font;
}

}  // namespace platform
