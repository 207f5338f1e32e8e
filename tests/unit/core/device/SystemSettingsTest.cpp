/*
 * Checks the desktop settings panel: its window and full-screen buttons size the app from the
 * display's list of modes and close the panel, and its quit button asks the app to end. The
 * fixture replaces the screen backend with one that records each request and reports success, so
 * no real window is needed. Screen and quit state are process-wide and are set back after each
 * test.
 */
#include "core/device/SystemSettings.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/app/Application.h"
#include "platform/display/Screen.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"

using namespace platform;

namespace {

struct Applied {
    int width, height;
    bool fullScreen;
    // Lets a whole list of recorded requests be compared in one step.
    friend bool operator==(const Applied&, const Applied&) = default;
};

class SystemSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Screen::SetBackend([this](int w, int h, bool full) {
            applied.push_back({w, h, full});
            return true;
        });
        // Sets the starting size without going through the backend, so the record is still empty
        // when a test begins.
        Screen::SetCurrentSize(750, 1624, false);
        GameObject* panel = GameObject::Create("SystemSettings");
        settings = panel->AddComponent<SystemSettings>();
        settings->Window = GameObject::Create("Window", panel)->AddComponent<Button>();
        settings->FullScreen = GameObject::Create("FullScreen", panel)->AddComponent<Button>();
        // Hidden last, so that the first InitSystemSetting is the call that opens it.
        panel->SetActive(false);
    }
    void TearDown() override {
        // The backend captures the fixture and must be gone before the fixture is.
        Screen::SetBackend(nullptr);
        Screen::SetResolutions({{1080, 1920, 60}});
        Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
        Application::ResetQuit();
    }
    bool Open() const { return settings->gameObject()->activeSelf(); }
    bool Shows(const Ref<Button>& b) const { return b->gameObject()->activeSelf(); }

    Runtime rt;
    SystemSettings* settings = nullptr;
    std::vector<Applied> applied;
};

TEST_F(SystemSettingsTest, ModesUseTheLastListedResolutionAtPhoneProportions) {
    struct Case {
        std::vector<Resolution> modes;
        Applied window, full;
    };
    // Only the last mode's height counts. Full screen uses all of it and a window 70 less, and the
    // width is the height times 750/1624 with the fraction dropped. For 1920 that is 886.7, so
    // 886, in full screen, and 1850 with 854.4, so 854, in a window. The third case does the same
    // with a landscape display, whose height is the shorter side.
    const Case cases[] = {
        {{{720, 1280, 60}, {1080, 1920, 60}}, {854, 1850, false}, {886, 1920, true}},
        {{{1440, 2400, 60}}, {1076, 2330, false}, {1108, 2400, true}},
        {{{1280, 720, 60}, {1920, 1080, 60}}, {466, 1010, false}, {498, 1080, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modes.back().height);
        Screen::SetResolutions(c.modes);
        // Forgets the previous mode list's requests, so the comparison sees just this pair, window
        // first.
        applied.clear();
        settings->ButtonWindow();
        settings->ButtonFullScreen();
        EXPECT_EQ(applied, (std::vector<Applied>{c.window, c.full}));
        EXPECT_TRUE(Screen::fullScreen());
    }
}

TEST_F(SystemSettingsTest, PanelTogglesAndOffersOnlyTheModeNotInUse) {
    Screen::SetResolutions({{1080, 1920, 60}});
    settings->InitSystemSetting();
    ASSERT_TRUE(Open());
    // The app starts in a window, so the button for that mode is the hidden one.
    EXPECT_FALSE(Shows(settings->Window));
    EXPECT_TRUE(Shows(settings->FullScreen));

    // A mode button closes the panel it was pressed on; opened again it offers the other mode.
    settings->ButtonFullScreen();
    EXPECT_FALSE(Open());
    settings->InitSystemSetting();
    EXPECT_TRUE(Open());
    EXPECT_TRUE(Shows(settings->Window));
    EXPECT_FALSE(Shows(settings->FullScreen));

    settings->ButtonWindow();
    EXPECT_FALSE(Open());
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(Screen::width(), 854);
    EXPECT_EQ(Screen::height(), 1850);
}

TEST_F(SystemSettingsTest, ADisplayWithoutModesKeepsTheWindowAndStillClosesThePanel) {
    // An empty list has no last mode to measure, so neither button may send a request, yet each
    // must still close the panel.
    Screen::SetResolutions({});
    settings->InitSystemSetting();
    settings->ButtonWindow();
    settings->InitSystemSetting();
    settings->ButtonFullScreen();
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(Open());
    // The width given in SetUp, untouched by either button.
    EXPECT_EQ(Screen::width(), 750);
}

TEST_F(SystemSettingsTest, QuitButtonQuitsTheApp) {
    settings->ButtonQuit();
    // Quitting is only a request that is noted, so the test goes on running and TearDown withdraws
    // it.
    EXPECT_TRUE(Application::QuitRequested());
}

}  // namespace
