// Draws the hyperopia test's acuity charts at build time into the package's content, one PNG per picture:
//
//     tervane_acuity_charts <out folder>
//
// writes <out folder>/<kind>/QH_<kind>_<n>.png for the six chart kinds and the drill screen's icons under
// <out folder>/icons/.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

#include "AcuityCharts.h"

namespace fs = std::filesystem;

namespace {

// Copies the picture into a new SDL surface and encodes that as PNG. False means that either the
// surface or the file could not be made; main then prints SDL's error text.
bool Save(const charts::Picture& picture, const fs::path& file) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, picture.size, picture.size, picture.icon ? 32 : 24,
                                       picture.icon ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_RGB24);
    if (!surface) return false;
    auto* rows = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < picture.size; ++y) {
        // Step by pitch, not by width: SDL pads rows to four bytes, so a 1250-pixel RGB row holds
        // 3750 bytes but occupies 3752.
        uint8_t* row = rows + static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < picture.size; ++x) {
            if (picture.icon) {
                // Darkness becomes opacity: grey 0 gives alpha 255, grey 100 gives 155 and grey
                // 255 gives 0, while the colour stays white throughout.
                uint8_t* px = row + 4 * x;
                px[0] = px[1] = px[2] = 255;
                px[3] = static_cast<uint8_t>(255 - picture.At(x, y));
            } else {
                std::memset(row + 3 * x, picture.At(x, y), 3);
            }
        }
    }
    // The result is held so that the surface is freed whether or not the write succeeded.
    bool ok = IMG_SavePNG(surface, file.string().c_str()) == 0;
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 marks wrong usage, 1 a failed run.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tervane_acuity_charts <out folder>\n");
        return 2;
    }
    try {
        const fs::path out = argv[1];
        for (size_t kind = 0; kind < charts::KindNames().size(); ++kind) {
            const fs::path folder = out / charts::KindNames()[kind];
            // An existing folder is no error, so a rerun works; a real failure throws and ends in
            // the catch below.
            fs::create_directories(folder);
            for (const auto& picture : charts::DrawKind(static_cast<int>(kind))) {
                const fs::path file = folder / (picture.name + ".png");
                if (!Save(picture, file)) {
                    std::fprintf(stderr, "tervane_acuity_charts: cannot write %s: %s\n", file.c_str(),
                                 SDL_GetError());
                    // The first failure ends the run, leaving the pictures already written in
                    // place.
                    return 1;
                }
            }
        }
        fs::create_directories(out / "icons");
        for (const auto& picture : charts::DrawIcons())
            if (!Save(picture, out / "icons" / (picture.name + ".png"))) {
                std::fprintf(stderr, "tervane_acuity_charts: cannot write %s: %s\n", picture.name.c_str(),
                             SDL_GetError());
                return 1;
            }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tervane_acuity_charts: %s\n", e.what());
        return 1;
    }
    return 0;
}
