/*
 * Opens the SDL window and connects it to the rest of the engine through the runtime's poll and
 * render hooks and the callbacks given to Screen and Application. In each poll step Input is
 * reset, SDL's event queue is drained through Handle, and the text input rectangle is brought up
 * to date. Positions arrive in window coordinates or window fractions and are scaled to Screen
 * pixels on the way in, while the text rectangle is scaled the other way. The render step presents
 * only when the UiRenderer has rasterised something. The callbacks hold a raw pointer, so the
 * destructor takes them back before it destroys the window.
 */
#include "platform/backend/sdl/SdlWindowBackend.h"
#include "platform/ui/EventSystem.h"

#include <SDL.h>

#include <algorithm>
#include <tuple>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/render/RendererFacts.h"
#include "platform/render/SdlLog.h"
#include "platform/runtime/Runtime.h"

namespace platform {
namespace {
constexpr int kPhoneWidth = 375, kPhoneHeight = 812;
}

// Takes the height first, derives the width from it, and starts again from the width only if that
// is too wide. A usable area of 1920 x 1040 gives height 975 and width 975 * 375 / 812 = 450. With
// 400 x 1000 the height is 940 and the width 434, which exceeds 400 - 60, so the result is 340 x
// 736. A usable size of 0 means unknown and sets no limit.
std::pair<int, int> SdlWindowBackend::DefaultWindowSize(int usableWidth, int usableHeight) {
    // 450 x 975 fits a 1080p desktop with its panels; smaller desktops keep room for the title bar.
    constexpr int kTitleRoom = 60;
    int height = 975;
    if (usableHeight > 0) height = std::min(height, usableHeight - kTitleRoom);
    int width = height * kPhoneWidth / kPhoneHeight;
    if (usableWidth > 0 && width > usableWidth - kTitleRoom) {
        width = usableWidth - kTitleRoom;
        height = width * kPhoneHeight / kPhoneWidth;
    }
    // The floor keeps a tiny usable area, or one smaller than the title room, from giving a zero
    // or negative size.
    return {std::max(width, 120), std::max(height, 260)};
}

// Builds in order of dependence: hints, SDL subsystems, window, renderer, UiRenderer, Screen
// facts, callbacks, and the frame hooks last, so no hook can reach a half-built back end. Each
// failure return gives back what was acquired before it.
std::unique_ptr<SdlWindowBackend> SdlWindowBackend::Create(Runtime& runtime, Options options,
                                                           std::string* error) {
    SdlLog::Install();
    auto fail = [&](std::string what) -> std::unique_ptr<SdlWindowBackend> {
        std::string line = SdlLog::Error(what);
        if (error) *error = line;
        return nullptr;
    };
    // The system's input method draws its own candidate window; text arrives composed.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // Touches drive the pointer themselves; SDL's mouse copies of them would count twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video");

    // The constructor is private, so std::make_unique could not call it. On an early return the
    // destructor runs on this object and stops at the null window.
    std::unique_ptr<SdlWindowBackend> b(new SdlWindowBackend());
    int width = options.width, height = options.height;
    // One missing dimension discards both, so a width given without a height is replaced too.
    if (width <= 0 || height <= 0) {
        SDL_Rect usable{0, 0, 0, 0};
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 0, 0};
        std::tie(width, height) = DefaultWindowSize(usable.w, usable.h);
    }
    b->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!b->_window) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail("window");
    }
    // Vsync is only a request here; what the renderer really got is read back into _vsync below.
    Uint32 flags = SDL_RENDERER_ACCELERATED | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    b->_renderer = SDL_CreateRenderer(b->_window, -1, flags);
    if (!b->_renderer) {
        Log::Warning(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        b->_renderer = SDL_CreateRenderer(b->_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!b->_renderer) {
        auto result = fail("renderer");
        SDL_DestroyWindow(b->_window);
        // With the window null, the destructor returns early and does not destroy the window or
        // quit the subsystems a second time.
        b->_window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return result;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(b->_renderer, &info) == 0) {
        b->_rendererName = info.name ? info.name : "";
        b->_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    RendererFacts::Record(b->_renderer);
    Log::Info("window " + std::to_string(width) + "x" + std::to_string(height) + ", renderer " +
              b->_rendererName + (b->_vsync ? " with vsync" : ""));
    // An unchanged frame is neither drawn nor presented: the window keeps showing it, so an idle screen
    // costs next to nothing. Whatever may have spoilt the window's pixels asks for a full redraw.
    b->_ui = std::make_unique<UiRenderer>(b->_renderer, options.fontFolder, UiRenderer::Redraw::WhenChanged);
    // Needs the window and renderer made above, and gives Screen a real size before the first
    // frame is drawn.
    b->UpdateScreenSize();
    b->UpdateResolutions();

    SdlWindowBackend* raw = b.get();
    Screen::SetBackend([raw](int w, int h, bool full) { return raw->ApplyMode(w, h, full); });
    Application::SetClipboardBackend(
        [](const std::string& text) {
            if (SDL_SetClipboardText(text.c_str()) != 0) SdlLog::Error("clipboard");
        },
        [] {
            std::string text;
            // SDL allocates the returned string, so it is copied and then released with SDL_free.
            if (char* c = SDL_GetClipboardText()) {
                text = c;
                SDL_free(c);
            }
            return text;
        });
    SDL_StartTextInput();

    // The runtime's hooks hold only a weak reference to this cell. Once the destructor has cleared
    // or released it, they do nothing.
    b->_self = std::make_shared<SdlWindowBackend*>(raw);
    std::weak_ptr<SdlWindowBackend*> self = b->_self;
    runtime.AddFrameHook(FramePhase::Poll, [self] {
        if (auto s = self.lock(); s && *s) (*s)->Poll();
    });
    runtime.AddFrameHook(FramePhase::Render, [self] {
        if (auto s = self.lock(); s && *s) (*s)->Render();
    });
    return b;
}

// Undoes Create in reverse: hooks and callbacks are cut off first, then the UiRenderer goes before
// the renderer it draws with, and the renderer before its window.
SdlWindowBackend::~SdlWindowBackend() {
    if (_self) *_self = nullptr;
    if (!_window) return;
    SDL_StopTextInput();
    Screen::SetBackend(nullptr);
    // The system clipboard goes with the window; the app keeps its own copy from here on.
    Application::SetClipboardBackend(nullptr, nullptr);
    _ui.reset();
    SDL_DestroyRenderer(_renderer);
    SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Input is reset before the events are read; the other way round, the reset would wipe what they
// had just fed.
void SdlWindowBackend::Poll() {
    Input::BeginFrame();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        Handle(event);
    UpdateTextInputRect();
}

void SdlWindowBackend::UpdateTextInputRect() {
    // The input method puts its candidate window beside the rectangle given here: the focused field's.
    auto* events = EventSystem::current();
    std::optional<Rect> area = events ? events->textInputArea() : std::nullopt;
    if (!area) {
        // Forgetting the last rectangle makes the next focused field send its own again, even at
        // the same place.
        _textInputRect.reset();
        return;
    }
    // Renderer pixels to window coordinates (they differ on high-DPI screens).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_window, &ww, &wh);
    // Window size over Screen size: a 450 wide window with 900 renderer pixels gives 0.5, so a
    // field at x = 100 is reported at 50. The max calls avoid a division by zero.
    float sx = static_cast<float>(std::max(ww, 1)) / std::max(Screen::width(), 1);
    float sy = static_cast<float>(std::max(wh, 1)) / std::max(Screen::height(), 1);
    SDL_Rect r{static_cast<int>(area->x * sx), static_cast<int>(area->y * sy),
               static_cast<int>(area->width * sx), static_cast<int>(area->height * sy)};
    // The input method is told only of changes, not once per frame.
    if (_textInputRect && _textInputRect->x == r.x && _textInputRect->y == r.y && _textInputRect->w == r.w &&
        _textInputRect->h == r.h)
        return;
    _textInputRect = PixelRect{r.x, r.y, r.w, r.h};
    SDL_SetTextInputRect(&r);
}

// The inverse of the scaling in UpdateTextInputRect: with a 450 wide window and a 900 pixel
// Screen, a click at x = 100 is fed as 200.
void SdlWindowBackend::FeedPointerAt(float windowX, float windowY, bool held) {
    // Window coordinates to the renderer's pixels, which are the Screen's (they differ on high-DPI screens).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_window, &ww, &wh);
    float sx = static_cast<float>(Screen::width()) / std::max(ww, 1);
    float sy = static_cast<float>(Screen::height()) / std::max(wh, 1);
    Input::FeedPointer({windowX * sx, windowY * sy}, held);
}

void SdlWindowBackend::Handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            Application::Quit();
            break;
        case SDL_APP_DIDENTERBACKGROUND:
            Application::SetInBackground(true);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
            Application::SetInBackground(false);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) Application::SetInBackground(true);
            if (e.window.event == SDL_WINDOWEVENT_RESTORED) Application::SetInBackground(false);
            // Render skips unchanged frames, so without this an exposed, restored or resized
            // window would keep whatever the system left in it.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                _ui->Invalidate();
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED ||
                e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                UpdateScreenSize();
                if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) UpdateResolutions();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Only the left button of a real mouse acts as the pointer; events SDL derives from
            // touches come in as finger events instead.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            // Motion events reuse this state, which is what turns movement with the button down
            // into a drag.
            _pointerHeld = e.type == SDL_MOUSEBUTTONDOWN;
            if (auto* events = EventSystem::current()) events->SetPrimaryPointerKind(PointerKind::Mouse);
            FeedPointerAt(static_cast<float>(e.button.x), static_cast<float>(e.button.y), _pointerHeld);
            break;
        case SDL_MOUSEMOTION:
            // While a finger drives the primary pointer, mouse movement must not pull it
            // elsewhere.
            if (e.motion.which == SDL_TOUCH_MOUSEID || _finger) break;
            FeedPointerAt(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), _pointerHeld);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // The first finger down claims the pointer until it lifts. A second finger is ignored
            // meanwhile, and lifting the first does not pass the claim on to it; only a new touch
            // can take it.
            if (e.type == SDL_FINGERDOWN && !_finger) _finger = e.tfinger.fingerId;
            // A finger leaves nothing hovering once it is lifted.
            if (auto* events = EventSystem::current()) events->SetPrimaryPointerKind(PointerKind::Touch);
            if (!_finger || *_finger != e.tfinger.fingerId) break;
            bool held = e.type != SDL_FINGERUP;
            // Touch positions are fractions of the window.
            Input::FeedPointer({e.tfinger.x * Screen::width(), e.tfinger.y * Screen::height()}, held);
            // The claim is dropped after the release has been fed, so the pointer ends at the
            // finger's last position.
            if (!held) _finger.reset();
            break;
        }
        case SDL_KEYDOWN:
            switch (e.key.keysym.scancode) {
                case SDL_SCANCODE_ESCAPE:
                case SDL_SCANCODE_AC_BACK:
                    // Key repeats are dropped, so holding the key counts as one back press.
                    // Backspace and return below do accept repeats, so a held backspace goes on
                    // deleting.
                    if (!e.key.repeat) Input::FeedBackKey();
                    break;
                case SDL_SCANCODE_BACKSPACE:
                    Input::FeedBackspace();
                    break;
                case SDL_SCANCODE_RETURN:
                case SDL_SCANCODE_KP_ENTER:
                    Input::FeedReturn();
                    break;
                case SDL_SCANCODE_F12:
                    if (!e.key.repeat) Input::FeedConsoleKey();
                    break;
                default:
                    break;
            }
            break;
        case SDL_TEXTINPUT:
            Input::FeedText(e.text.text);
            break;
        case SDL_TEXTEDITING:
            // The input method's unfinished composition; an empty one ends it.
            Input::FeedComposition(e.edit.text);
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            // SDL negates the wheel values when the direction is flipped; multiplying by -1
            // restores the usual sign.
            float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
            Input::FeedScroll({flip * static_cast<float>(e.wheel.x), flip * static_cast<float>(e.wheel.y)});
            break;
        }
        default:
            break;
    }
}

void SdlWindowBackend::Render() {
    // DrawFrame may decide that nothing changed. A counter that stays the same means there is
    // nothing new to present.
    uint64_t drawn = _ui->stats().rasterised;
    _ui->DrawFrame();
    if (_ui->stats().rasterised != drawn) SDL_RenderPresent(_renderer);
}

// Prefers the renderer's output size, which counts real pixels on high-DPI screens, and falls back
// to the window size when SDL cannot give a usable one.
void SdlWindowBackend::UpdateScreenSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(_renderer, &w, &h) != 0 || w <= 0 || h <= 0)
        SDL_GetWindowSize(_window, &w, &h);
    bool full = (SDL_GetWindowFlags(_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    Screen::SetCurrentSize(w, h, full);
}

void SdlWindowBackend::UpdateResolutions() {
    // SDL returns a negative index on failure; the first display is used then.
    int display = std::max(0, SDL_GetWindowDisplayIndex(_window));
    float diagonalDpi = 0;
    if (SDL_GetDisplayDPI(display, &diagonalDpi, nullptr, nullptr) == 0) Screen::SetDpi(diagonalDpi);
    std::vector<Resolution> modes;
    int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) != 0) continue;
        // SDL reports a refresh rate of 0 when it is unspecified; 60 is assumed. Modes that differ
        // only in pixel format become equal here and are listed once.
        Resolution r{mode.w, mode.h, mode.refresh_rate > 0 ? mode.refresh_rate : 60};
        if (std::find(modes.begin(), modes.end(), r) == modes.end()) modes.push_back(r);
    }
    if (modes.empty()) return;  // keep what Screen had
    // Smallest area first, then width, then refresh rate: 1024 x 768 (786432 pixels) comes before
    // 1280 x 720 (921600). The 1LL factor makes the product 64-bit.
    std::sort(modes.begin(), modes.end(), [](const Resolution& a, const Resolution& b) {
        long long pa = 1LL * a.width * a.height, pb = 1LL * b.width * b.height;
        if (pa != pb) return pa < pb;
        if (a.width != b.width) return a.width < b.width;
        return a.refreshRate < b.refreshRate;
    });
    Screen::SetResolutions(std::move(modes));
}

// Serves Screen's mode switch. A display mode that cannot be set is logged and full screen is
// still tried; false is returned only if full screen itself fails. The new size is not reported
// from here but reaches Screen through the window's size events.
bool SdlWindowBackend::ApplyMode(int width, int height, bool fullScreen) {
    if (fullScreen) {
        SDL_DisplayMode want{};
        want.w = width;
        want.h = height;
        SDL_DisplayMode closest{};
        int display = std::max(0, SDL_GetWindowDisplayIndex(_window));
        if (SDL_GetClosestDisplayMode(display, &want, &closest) &&
            SDL_SetWindowDisplayMode(_window, &closest) != 0)
            SdlLog::Error("display mode");
        if (SDL_SetWindowFullscreen(_window, SDL_WINDOW_FULLSCREEN) != 0) {
            SdlLog::Error("full screen");
            return false;
        }
    } else {
        // Full screen is left before resizing, so that the size applies to the ordinary window.
        if (SDL_SetWindowFullscreen(_window, 0) != 0) SdlLog::Error("window mode");
        SDL_SetWindowSize(_window, width, height);
    }
    return true;
}

}  // namespace platform
