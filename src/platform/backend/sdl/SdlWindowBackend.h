#pragma once
// The desktop back end: a resizable window of phone proportions, drawn with SDL's accelerated renderer
// (software when there is none) and presented with vsync on the frame loop's render step. Its poll step
// turns SDL's events into Input (pointer, wheel, back key, typed text and the unfinished composition of the
// system's input method, whose candidate window it places beside the focused field),
// window size changes into Screen sizes and the close button into Application::Quit. It also serves
// Screen's mode switches and the system clipboard.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/render/UiRenderer.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace platform {

class Runtime;

class SdlWindowBackend {
  public:
    struct Options {
        std::string title = "Tervane";
        // Window pixels; 0: phone proportions 375:812 that fit the desktop (450 x 975 on a 1080p one).
        int width = 0;
        int height = 0;
        bool vsync = true;
        std::filesystem::path fontFolder;  // empty: the data folder's "Fonts"
    };

    // Null (and `error` set, the reason logged) when there is no display or no renderer.
    static std::unique_ptr<SdlWindowBackend> Create(Runtime& runtime, Options options,
                                                    std::string* error = nullptr);
    ~SdlWindowBackend();
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    SDL_Window* window() const { return _window; }
    UiRenderer& renderer() { return *_ui; }
    // The renderer SDL gave us ("opengl", "software", ...) and whether it waits for vsync.
    const std::string& rendererName() const { return _rendererName; }
    bool vsync() const { return _vsync; }

    // The default window size for a desktop whose usable area is `usableWidth` x `usableHeight`.
    static std::pair<int, int> DefaultWindowSize(int usableWidth, int usableHeight);

  private:
    SdlWindowBackend() = default;
    void Poll();
    void Handle(const SDL_Event& event);
    void Render();
    void UpdateScreenSize();
    void UpdateResolutions();
    bool ApplyMode(int width, int height, bool fullScreen);
    void FeedPointerAt(float windowX, float windowY, bool held);
    void UpdateTextInputRect();

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<UiRenderer> _ui;
    std::string _rendererName;
    bool _vsync = false;
    bool _pointerHeld = false;
    std::optional<int64_t> _finger;  // the touch that drives the primary pointer
    std::shared_ptr<SdlWindowBackend*> _self;
    std::optional<PixelRect> _textInputRect;  // window coordinates last handed to the input method
};

}  // namespace platform
