// The update failure dialog of the first scene keeps its text inside the card, clear of the title and the
// buttons, whatever its length: it grows with the text up to a maximum and scrolls beyond it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "packages/HotUpdateCanvas.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/display/Screen.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

using namespace platform;

namespace {

class FailureDialogLayoutTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The screen size is set before the backend and the scene exist, so both start from the
        // default dimensions the limits in the test are written for.
        Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
        PlayerPrefs::SetStore(nullptr);
        screen = std::make_unique<HeadlessBackend>(rt, Screen::kDefaultWidth, Screen::kDefaultHeight,
                                                   TERVANE_TEST_DATA_DIR "/Fonts");
        // A failed ASSERT in SetUp makes gtest skip the test body, so the test can use canvas
        // without a null check.
        ASSERT_TRUE(screen->ok());
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        rt.Step(1.0f / 60);
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        canvas = HotUpdateCanvas::Instance.Get();
    }
    void TearDown() override {
        screen.reset();
        PlayerPrefs::SetStore(nullptr);
    }
    // The path is relative to the canvas's own object. A missing object fails the test but still
    // returns an empty Rect, so the remaining checks run; an object without a RectTransform gives
    // an empty Rect with no message. The local rt hides the fixture's runtime here.
    Rect RectAt(const std::string& path) {
        GameObject* o = canvas->gameObject()->Find(path);
        EXPECT_NE(o, nullptr) << path;
        auto* rt = o ? dynamic_cast<RectTransform*>(o->transform()) : nullptr;
        return rt ? rt->GetCanvasRect() : Rect{};
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step(1.0f / 60);
    }

    // Declared before screen, which is built on it: members are destroyed in reverse order, so the
    // runtime outlives the backend even if TearDown didn't reset it.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    std::unique_ptr<HeadlessBackend> screen;
    HotUpdateCanvas* canvas = nullptr;
};

TEST_F(FailureDialogLayoutTest, TheCardGrowsWithItsTextAndScrollsBeyondItsMaximum) {
    // 180 letters without a space, so the line offers no word boundary to wrap at.
    std::string host(180, 'h');
    // The cases run from the shortest text to the longest, which the growing-card check relies on,
    // and the scrolling one must stay last for the indicator check after the loop.
    struct Case {
        const char* name;
        std::string content, detail;
        bool scrolls;
    } cases[] = {
        {"short", "无法连接服务器，请检查网络后重新加载。", "", false},
        {"a long host name", "无法连接服务器，请检查网络后重新加载。",
         "Failed to connect to " + host + ".example.cn port 8080 after 3 ms: Connection refused", false},
        {"a very long error",
         std::string(40, 'e') + "：" +
             [] {
                 std::string s;
                 // Appended as a string because the character takes several bytes in UTF-8 and
                 // doesn't fit in a char.
                 for (int i = 0; i < 30; ++i)
                     s += "错";
                 return s;
             }(),
         [] {
             std::string s;
             for (int i = 0; i < 60; ++i)
                 s += "line " + std::to_string(i) + ": bad manifest: not a JSON object\n";
             return s;
         }(),
         true},
    };
    float previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->Show("无法获取服务器资源", c.content, "重新加载", "退出软件");
        canvas->SetDetail(c.detail);
        // The rects are read only after a few frames, so that the layout can take in the new
        // title, content and detail.
        Frames(3);
        Rect card = RectAt("HotUpdateMessage/Card");
        Rect title = RectAt("HotUpdateMessage/Card/Title");
        Rect body = RectAt("HotUpdateMessage/Card/Body");
        Rect column = RectAt("HotUpdateMessage/Card/Body/Column");
        Rect ok = RectAt("HotUpdateMessage/Ok"), no = RectAt("HotUpdateMessage/No");
        EXPECT_GE(card.height, previous) << "more text, no smaller a card";
        previous = card.height;
        EXPECT_LE(card.height, 1100);
        EXPECT_LE(card.yMax(), 1624) << "on the screen";
        // The text's view lies inside the card, below the title and above the buttons.
        EXPECT_LE(body.yMax(), title.y);
        // The buttons may differ in height or position, so the 16-unit gap is measured from
        // whichever top edge is higher.
        EXPECT_GE(body.y, std::max(ok.yMax(), no.yMax()) + 16);
        EXPECT_GE(std::min(ok.y, no.y), card.y + 16) << "buttons on the card";
        // Text overflows when its column is taller than the view around it; the extra unit keeps
        // rounding in the layout from counting as scrolling.
        EXPECT_EQ(column.height > body.height + 1, c.scrolls) << column.height << " in " << body.height;
        if (!c.scrolls) {
            // Text that fits starts at the top of the view, within half a unit, and isn't centred
            // or left scrolled.
            EXPECT_NEAR(column.yMax(), body.yMax(), 0.5f);
        }
    }
    // The dialog still shows the last case, the one that overflows, so the indicator has to be
    // active.
    auto* scroll = canvas->gameObject()->Find("HotUpdateMessage/Card/Body")->GetComponent<ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->indicator(), nullptr);
    EXPECT_TRUE(scroll->indicator()->activeSelf()) << "more text follows";
}

}  // namespace
