#pragma once
// The back end without a display: frames are drawn into an offscreen surface of the Screen's size (phone
// proportions, 750 x 1624 by default) by SDL's software renderer, on the frame loop's render step, exactly
// as a window would show them, and can be saved as PNG screenshots. Time advances only through the
// caller's Runtime::Step.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Screen.h"
#include "platform/render/UiRenderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace platform {

class Runtime;

class HeadlessBackend {
  public:
    explicit HeadlessBackend(Runtime& runtime, int width = Screen::kDefaultWidth,
                             int height = Screen::kDefaultHeight, std::filesystem::path fontFolder = {});
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    // False when the offscreen surface could not be made (logged); nothing is drawn then.
    bool ok() const { return _renderer != nullptr; }

    // Writes the last drawn frame as a PNG, drawing one first when none matches the current screen.
    bool Screenshot(const std::filesystem::path& file, std::string* error = nullptr);
    // Draws a frame now, outside the frame loop.
    void Render();
    // Runs `feed` in the next frame's poll step, after the frame's input was reset: how a driver hands in
    // pointer, key and text input between frames without it being cleared before the frame sees it.
    void QueueInput(std::function<void()> feed);

    UiRenderer* renderer() { return _ui.get(); }
    SDL_Surface* surface() { return _surface; }
    uint64_t framesDrawn() const { return _framesDrawn; }

  private:
    bool Create(int width, int height);
    void Destroy();
    void Poll();

    std::filesystem::path _fontFolder;
    SDL_Surface* _surface = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<UiRenderer> _ui;
    uint64_t _framesDrawn = 0;
    int _drawnWidth = 0, _drawnHeight = 0;
    std::vector<std::function<void()>> _input;
    // Frame hooks cannot be removed from the runtime: they reach this back end through here, and find null
    // once it is gone.
    std::shared_ptr<HeadlessBackend*> _self;
};

}  // namespace platform
