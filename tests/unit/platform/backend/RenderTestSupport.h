/*
 * Gives drawing tests a runtime with an offscreen back end, plus helpers to read and compare
 * pixels. A test calls Load to bring in a scene and draw one frame, then reads colours with At
 * from the live surface or with PixelAt from any SDL surface, such as a reloaded PNG. Near and
 * Show then compare and print them.
 */
#pragma once
// Shared by the drawing tests: a runtime with the offscreen back end, scenes from text, and reading back
// the pixels of a frame.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/runtime/Runtime.h"

namespace rendertest {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline Rgba PixelAt(SDL_Surface* surface, int x, int y) {
    // A null surface or a point outside it gives all zeros, which looks the same as transparent
    // black.
    if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h) return {};
    const SDL_PixelFormat* f = surface->format;
    const uint8_t* at =
        static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * f->BytesPerPixel;
    uint32_t value = 0;
    if (f->BytesPerPixel == 4) {
        value = *reinterpret_cast<const uint32_t*>(at);
    } else if (f->BytesPerPixel == 3) {
        // Three-byte pixels are put together by hand so that the value matches the format's masks:
        // on a little-endian machine the bytes e0 20 20 become 0x2020e0.
        value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? (at[0] | at[1] << 8 | at[2] << 16)
                                                : (at[2] | at[1] << 8 | at[0] << 16);
    } else {
        value = at[0];
    }
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRGBA(value, f, &r, &g, &b, &a);
    return {r, g, b, a};
}

// The tolerance is inclusive and applies to each colour channel separately: 0xe0 accepts 0xdd to
// 0xe3. Alpha is not compared.
inline bool Near(Rgba p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

inline std::string Show(Rgba p) {
    return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

class OffscreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Screen::SetCurrentSize(platform::Screen::kDefaultWidth, platform::Screen::kDefaultHeight,
                                         false);
        rt = std::make_unique<platform::Runtime>();
        // The back end is built on a reference to the runtime, so it is created second and
        // released first in TearDown.
        screen = std::make_unique<platform::HeadlessBackend>(*rt, platform::Screen::kDefaultWidth,
                                                             platform::Screen::kDefaultHeight,
                                                             TERVANE_TEST_DATA_DIR "/Fonts");
        ASSERT_TRUE(screen->ok());
    }
    void TearDown() override {
        screen.reset();
        rt.reset();
        platform::Screen::SetCurrentSize(platform::Screen::kDefaultWidth, platform::Screen::kDefaultHeight,
                                         false);
    }
    // One step must be enough to finish the load, and that step also draws the first frame, so
    // counters read afterwards already include it.
    void Load(const char* sceneText, platform::LoadSceneMode mode = platform::LoadSceneMode::Single) {
        auto op = rt->scenes().LoadSceneFromText("Test", "test.scene.json", sceneText, nullptr, mode);
        rt->Step(1.0f / 60);
        ASSERT_TRUE(op->isDone);
        ASSERT_TRUE(op->error.empty()) << op->error;
    }
    Rgba At(int x, int y) { return PixelAt(screen->surface(), x, y); }

    std::unique_ptr<platform::Runtime> rt;
    std::unique_ptr<platform::HeadlessBackend> screen;
};

}  // namespace rendertest
