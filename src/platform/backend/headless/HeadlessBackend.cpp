/*
 * Renders the UI into a memory surface and feeds queued input, both from hooks on the runtime's
 * frame loop. The poll hook resets Input and then runs the queued feeds, and the render hook draws
 * and records the Screen size it drew at. Screenshot compares that recorded size with the present
 * one to decide whether the surface can be saved as it stands. A Screen mode switch comes back
 * into Create, which replaces surface, renderer and UiRenderer together.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <SDL.h>
#include <SDL_image.h>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/render/RendererFacts.h"
#include "platform/render/SdlLog.h"
#include "platform/runtime/Runtime.h"

namespace platform {

HeadlessBackend::HeadlessBackend(Runtime& runtime, int width, int height, std::filesystem::path fontFolder)
    : _fontFolder(std::move(fontFolder)), _self(std::make_shared<HeadlessBackend*>(this)) {
    SdlLog::Install();
    Create(width, height);
    Screen::SetCurrentSize(width, height, false);
    Screen::SetBackend([this](int w, int h, bool) { return Create(w, h); });
    std::weak_ptr<HeadlessBackend*> self = _self;
    runtime.AddFrameHook(FramePhase::Poll, [self] {
        if (auto s = self.lock(); s && *s) (*s)->Poll();
    });
    runtime.AddFrameHook(FramePhase::Render, [self] {
        if (auto s = self.lock(); s && *s) (*s)->Render();
    });
}

HeadlessBackend::~HeadlessBackend() {
    *_self = nullptr;
    Screen::SetBackend(nullptr);
    Destroy();
}

// The new surface and renderer are both made before Destroy runs, so a failure returns false with
// the old pair still in use.
bool HeadlessBackend::Create(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        SdlLog::Error("offscreen surface " + std::to_string(width) + "x" + std::to_string(height));
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        SdlLog::Error("software renderer");
        SDL_FreeSurface(surface);
        return false;
    }
    Destroy();
    _surface = surface;
    _renderer = renderer;
    // The surface keeps its pixels and nothing else draws into it: a frame is drawn again only where it
    // changed.
    _ui = std::make_unique<UiRenderer>(_renderer, _fontFolder, UiRenderer::Redraw::ChangedAreas);
    RendererFacts::Record(_renderer);
    // No frame has been drawn on the new surface yet; a zero size makes the next Screenshot draw
    // one first.
    _drawnWidth = _drawnHeight = 0;
    return true;
}

// Teardown runs from user to used: the UiRenderer holds the renderer, and the renderer draws into
// the surface.
void HeadlessBackend::Destroy() {
    _ui.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_surface) SDL_FreeSurface(_surface);
    _renderer = nullptr;
    _surface = nullptr;
}

void HeadlessBackend::Poll() {
    Input::BeginFrame();
    std::vector<std::function<void()>> feeds;
    // The queue is emptied before the feeds run, so a feed that queues another one hands it to the
    // next frame and leaves this loop's vector alone.
    feeds.swap(_input);
    for (auto& feed : feeds)
        feed();
}

void HeadlessBackend::QueueInput(std::function<void()> feed) {
    if (feed) _input.push_back(std::move(feed));
}

void HeadlessBackend::Render() {
    if (!_ui) return;
    _ui->DrawFrame();
    SDL_RenderPresent(_renderer);
    _drawnWidth = Screen::width();
    _drawnHeight = Screen::height();
    ++_framesDrawn;
}

bool HeadlessBackend::Screenshot(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](std::string message) {
        Log::Error("screenshot " + file.string() + ": " + message);
        if (error) *error = std::move(message);
        return false;
    };
    if (!_surface) return fail("no offscreen surface");
    if (_drawnWidth != Screen::width() || _drawnHeight != Screen::height() ||
        _surface->w != Screen::width() || _surface->h != Screen::height()) {
        if (_surface->w != Screen::width() || _surface->h != Screen::height())
            Create(Screen::width(), Screen::height());
        Render();
    }
    if (IMG_SavePNG(_surface, file.c_str()) != 0) return fail(IMG_GetError());
    return true;
}

}  // namespace platform
