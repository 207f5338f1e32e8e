/*
 * Runs the SDL window back end on the dummy video driver and feeds it synthetic events. Push puts
 * an event on SDL's own queue, the next Step lets the back end take it, and the test then reads
 * the outcome from Input, Application or Screen. Those three are static, so the fixture resets
 * them around the tests. The window size calculation is tested separately, without a window.
 */
#include "platform/backend/sdl/SdlWindowBackend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/app/Application.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

// SDL's dummy video driver: a real window back end without a display.
class SdlWindowBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to come before Create: SDL reads this variable when its video subsystem starts, and
        // a later change would not affect the driver in use.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        Input::Reset();
        Application::ResetQuit();
        SdlWindowBackend::Options options;
        options.width = 375;
        options.height = 812;
        options.fontFolder = TERVANE_TEST_DATA_DIR "/Fonts";
        std::string error;
        window = SdlWindowBackend::Create(rt, options, &error);
        ASSERT_NE(window, nullptr) << error;
    }
    void TearDown() override {
        // The window was created with a reference to rt, so it goes first. The reset is harmless
        // if Create failed and the pointer is null.
        window.reset();
        Input::Reset();
        Application::ResetQuit();
        Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
    }
    void Push(SDL_Event e) {
        e.common.timestamp = SDL_GetTicks();
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error, so a filtered event fails the test too.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    SDL_Event Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window->window());
        // Device 0 marks a real mouse; SDL gives mouse events made from touches the special id
        // SDL_TOUCH_MOUSEID.
        e.button.which = 0;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Key(SDL_Scancode code) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = code;
        // Scancode and key symbol are both filled in, as in a real key event, so it does not
        // matter which of them the receiver looks at.
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return e;
    }

    Runtime rt;
    std::unique_ptr<SdlWindowBackend> window;
};

TEST_F(SdlWindowBackendTest, TheScreenIsTheWindow) {
    EXPECT_EQ(Screen::width(), 375);
    EXPECT_EQ(Screen::height(), 812);
    EXPECT_FALSE(window->rendererName().empty());
    EXPECT_FALSE(Screen::resolutions().empty());
    rt.Step(1.0f / 60);
    EXPECT_GE(window->renderer().stats().frames, 1u);
}

TEST_F(SdlWindowBackendTest, MouseButtonsDriveThePointer) {
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 100, 200));
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    EXPECT_EQ(Input::pointerPosition(), (Vector2{100, 200}));
    // No event is pushed before this step: the press edge must end after one frame while the
    // button still counts as held.
    rt.Step(1.0f / 60);
    EXPECT_FALSE(Input::GetPointerDown());
    EXPECT_TRUE(Input::GetPointer());
    Push(Mouse(SDL_MOUSEBUTTONUP, 110, 210));
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Input::GetPointerUp());
    EXPECT_FALSE(Input::GetPointer());
}

TEST_F(SdlWindowBackendTest, KeysTextAndQuit) {
    Push(Key(SDL_SCANCODE_ESCAPE));
    Push(Key(SDL_SCANCODE_BACKSPACE));
    Push(Key(SDL_SCANCODE_RETURN));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text field is a fixed array inside the event. The copy is bounded by its size and ends
    // in a zero; these two characters take six bytes in UTF-8.
    SDL_strlcpy(text.text.text, "你好", sizeof text.text.text);
    Push(text);
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Input::GetBackKeyDown());
    EXPECT_TRUE(Input::GetBackspaceDown());
    EXPECT_TRUE(Input::GetReturnDown());
    EXPECT_EQ(Input::inputString(), "你好");
    rt.Step(1.0f / 60);
    EXPECT_FALSE(Input::GetBackKeyDown());
    EXPECT_TRUE(Input::inputString().empty());
    // Android's back key must set the same flag as Escape did above.
    Push(Key(SDL_SCANCODE_AC_BACK));
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Input::GetBackKeyDown());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(SdlWindowBackendTest, ScreenSwitchesGoToTheWindow) {
    Screen::SetResolution(300, 650, false);
    // The window's size is read after a step, when the back end has had a frame to apply the
    // request.
    rt.Step(1.0f / 60);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 650);
    EXPECT_EQ(Screen::width(), 300);
    EXPECT_EQ(Screen::height(), 650);
}

TEST(SdlWindowBackendSize, DefaultWindowFitsTheDesktopInPhoneProportions) {
    EXPECT_EQ(SdlWindowBackend::DefaultWindowSize(1920, 1050), (std::pair<int, int>{450, 975}));
    // A desktop twice as large gives the same 450 x 975, so the default does not grow with the
    // screen.
    auto [w, h] = SdlWindowBackend::DefaultWindowSize(3840, 2100);
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 975);
    auto [sw, sh] = SdlWindowBackend::DefaultWindowSize(1366, 728);
    // Here 975 would not fit. At the full height of 728 the phone ratio 375:812 gives a width of
    // about 336.
    EXPECT_LE(sh, 728);
    EXPECT_NEAR(static_cast<double>(sw) / sh, 375.0 / 812, 0.01);
    // A desktop size of zero falls back to the same default instead of giving an empty window.
    auto unknown = SdlWindowBackend::DefaultWindowSize(0, 0);
    EXPECT_EQ(unknown, (std::pair<int, int>{450, 975}));
}

}  // namespace
