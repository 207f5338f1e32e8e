// The image carousel on a real scroll view, row layout and position dots, stepped in frames of an eighth
// of a second (the advance every 5 s and the glide of 0.5 s both end on a frame).
#include "home/ImageSwiper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "home/TipNode.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using uitest::Box;
using uitest::Place;

namespace {

constexpr float kFrame = 0.125f;
constexpr float kW = 600, kH = 300;  // the view, and each item

class ImageSwiperTest : public uitest::UiTest {
  protected:
    // A carousel of items named "A", "B", ... each as large as the view; `hidden` items start hidden.
    // The content is as long as all items together.
    ImageSwiper* Make(const std::string& names, const std::string& hidden = "", bool withDots = true) {
        view = Box("Carousel", canvas, {75, 1000, kW, kH});
        scroll = view->AddComponent<ScrollRect>();
        GameObject* contentObject = GameObject::Create("Content", view);
        content = contentObject->ReplaceTransform<RectTransform>();
        content->anchorMin = content->anchorMax = content->pivot = {0, 1};
        content->sizeDelta = {kW * static_cast<float>(names.size()), kH};
        contentObject->AddComponent<HorizontalLayoutGroup>();
        scroll->content = content;
        scroll->movementType = ScrollRect::MovementType::Unrestricted;
        scroll->inertia = false;
        for (char c : names) {
            GameObject* item = GameObject::Create(std::string(1, c), contentObject);
            item->ReplaceTransform<RectTransform>()->sizeDelta = {kW, kH};
            item->AddComponent<Image>();
            item->SetActive(hidden.find(c) == std::string::npos);
        }
        swiper = view->AddComponent<ImageSwiper>();
        if (withDots) {
            GameObject* dots = Box("Dots", canvas, {75, 900, kW, 60}, false);
            dots->AddComponent<HorizontalLayoutGroup>()->spacing = 20;
            GameObject* dot = Box("Dot", dots, {0, 0, 60, 60});
            Box("Sel", dot, {0, 0, 60, 60}, false);
            Box("Unsel", dot, {0, 0, 60, 60}, false);
            auto* tip = dot->AddComponent<TipNode>();
            tip->selImg = dot->Find("Sel")->GetComponent<Image>();
            tip->unselImg = dot->Find("Unsel")->GetComponent<Image>();
            // As a scene file binds it: the button calls the dot's own handler.
            dot->AddComponent<Button>()->onClick.bindings().push_back(
                {Ref<GameObject>(dot), "TipNode", "Click", {}});
            swiper->tipMod = tip;
        }
        return swiper;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step(kFrame);
    }
    // Runs to the next automatic advance and lets its glide finish.
    void Advance() { Frames(40); }
    std::string Centre() const {
        return swiper->nowCenterNode ? swiper->nowCenterNode->gameObject()->name() : "-";
    }
    std::string Order() const {
        std::string out;
        for (size_t i = 0; i < content->gameObject()->childCount(); ++i)
            out += content->gameObject()->GetChild(i)->name();
        return out;
    }
    TipNode* DotOf(const std::string& item) const {
        for (auto& dot : swiper->tipList)
            if (dot && dot->refItem && dot->refItem->gameObject()->name() == item) return dot.Get();
        return nullptr;
    }
    // The items whose dots show the selected look, fully grown.
    std::string SelectedDots() const {
        std::string out;
        for (auto& dot : swiper->tipList)
            if (dot && dot->gameObject()->activeSelf() && dot->selImg->gameObject()->activeSelf() &&
                dot->selImg->transform()->localScale == Vector3{1, 1, 1} &&
                !dot->unselImg->gameObject()->activeSelf())
                out += dot->refItem->gameObject()->name();
        return out;
    }

    GameObject* view = nullptr;
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
    ImageSwiper* swiper = nullptr;
};

TEST_F(ImageSwiperTest, ThreeItemsRunEndlesslyRecyclingOneItemPerAdvance) {
    Make("ABC");
    Frames(5);  // Start, and the glide to the first item (already in place)
    EXPECT_EQ(Centre(), "A");
    EXPECT_EQ(content->anchoredPosition.x, 0.0f);
    EXPECT_EQ(SelectedDots(), "A");
    EXPECT_EQ(swiper->tipList.size(), 3u) << "the template is the first dot, two copies follow";
    EXPECT_FALSE(scroll->enabled()) << "only the carousel moves the content";

    struct Step {
        const char* centre;
        const char* order;  // right after the advance's recycling
    } steps[] = {
        {"B", "ABC"}, {"C", "BCA"}, {"A", "CAB"}, {"B", "ABC"}, {"C", "BCA"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        Frames(36);  // the advance fires 5 s after it was armed, and the glide takes its first step
        EXPECT_EQ(Order(), steps[i].order) << "advance " << i + 1;
        EXPECT_EQ(Centre(), steps[i].centre) << "advance " << i + 1;
        // From the second advance on the content stood one pitch left and was put back to 0 by the
        // recycling; either way the glide's first eighth of a second takes it from 0 towards -600.
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, -kW * 0.4375f) << "advance " << i + 1;
        Frames(4);
        EXPECT_EQ(content->anchoredPosition.x, -kW) << "one pitch left, advance " << i + 1;
        EXPECT_EQ(SelectedDots(), steps[i].centre) << "advance " << i + 1;
    }
}

TEST_F(ImageSwiperTest, HiddenItemsHaveHiddenDotsAndNeverComeToTheCentre) {
    Make("ABCD", "B");
    Frames(5);
    TipNode* dotB = DotOf("B");
    ASSERT_NE(dotB, nullptr);
    EXPECT_FALSE(dotB->gameObject()->activeSelf());
    auto* b = content->gameObject()->Find("B")->transform();
    auto* c = content->gameObject()->Find("C")->transform();
    auto* d = content->gameObject()->Find("D")->transform();
    EXPECT_EQ(swiper->getNodeActiveIndex(b), -1);
    EXPECT_EQ(swiper->getNodeActiveIndex(c), 1) << "indices count shown items only";
    EXPECT_EQ(swiper->getNodeActiveIndex(d), 2);
    EXPECT_EQ(ImageSwiper::getActiveChild(content, 1), c);
    EXPECT_EQ(ImageSwiper::getActiveChild(content, 4), nullptr);

    std::string centres = Centre();
    for (int i = 0; i < 6; ++i) {
        Advance();
        centres += Centre();
        EXPECT_FALSE(dotB->gameObject()->activeSelf());
    }
    EXPECT_EQ(centres, "ACDACDA");
}

TEST_F(ImageSwiperTest, ShortContentIsNotRecycledAndTheAdvanceStopsAtTheLastItem) {
    Make("ABC");
    swiper->ItemNum = 3;  // the content would have to be 600 + 3 * 600 long
    Frames(5);
    std::string centres = Centre();
    for (int i = 0; i < 4; ++i) {
        Advance();
        centres += Centre();
    }
    EXPECT_EQ(centres, "ABCCC");
    EXPECT_EQ(Order(), "ABC");
    EXPECT_EQ(content->anchoredPosition.x, -2 * kW);
}

TEST_F(ImageSwiperTest, WithNoShownItemNothingMovesAndEveryDotIsHidden) {
    Make("AB", "AB");
    content->anchoredPosition = {0, 0};
    Frames(5);
    Advance();
    EXPECT_EQ(Centre(), "-");
    EXPECT_EQ(content->anchoredPosition, (Vector2{0, 0}));
    for (auto& dot : swiper->tipList)
        EXPECT_FALSE(dot->gameObject()->activeSelf());
}

TEST_F(ImageSwiperTest, TappingADotAfterRecyclingRestoresTheItemOrderAndGlidesToIt) {
    Make("ABC");
    Frames(5);
    Advance();
    Advance();
    ASSERT_EQ(Order(), "BCA");
    ASSERT_EQ(Centre(), "C");
    // The copy's button calls the copy's own TipNode: the binding followed the copy.
    GameObject* dotA = DotOf("A")->gameObject();
    Tap(dotA);
    EXPECT_EQ(Order(), "ABC");
    EXPECT_EQ(Centre(), "A");
    Frames(4);
    EXPECT_EQ(content->anchoredPosition.x, 0.0f);
    EXPECT_EQ(SelectedDots(), "A");
    Tap(DotOf("C")->gameObject());
    Frames(4);
    EXPECT_EQ(Centre(), "C");
    EXPECT_EQ(content->anchoredPosition.x, -2 * kW);
}

TEST_F(ImageSwiperTest, ADragSnapsToTheNearestItemAndHoldsTheAdvanceWhileTouched) {
    Make("ABC");
    Frames(5);
    Vector2 start = uitest::Centre(view);
    Down(start);
    EXPECT_TRUE(scroll->enabled()) << "the pointer over the carousel switches the scroll view on";
    for (int i = 1; i <= 4; ++i)
        MoveTo(start + Vector2{-0.7f * kW * static_cast<float>(i) / 4, 0});
    EXPECT_LT(content->anchoredPosition.x, -0.6f * kW) << "the scroll view follows the finger";
    Frames(80);  // held for 10 s: no advance
    EXPECT_EQ(Centre(), "A");
    Up(start + Vector2{-0.7f * kW, 0});
    EXPECT_FALSE(scroll->enabled()) << "the finger left";
    EXPECT_EQ(Centre(), "B");
    Frames(4);
    EXPECT_EQ(content->anchoredPosition.x, -kW);
    Frames(44);  // the advance is armed again when the finger leaves
    EXPECT_EQ(Centre(), "C");
}

TEST_F(ImageSwiperTest, WithDraggingOffTheFingerNeverMovesTheContent) {
    Make("ABC");
    swiper->enbaleDrag = false;
    Frames(5);
    Vector2 start = uitest::Centre(view);
    Down(start);
    EXPECT_FALSE(scroll->enabled());
    for (int i = 1; i <= 4; ++i)
        MoveTo(start + Vector2{-0.7f * kW * static_cast<float>(i) / 4, 0});
    EXPECT_FALSE(scroll->enabled());
    EXPECT_EQ(content->anchoredPosition.x, 0.0f);
    Up(start + Vector2{-0.7f * kW, 0});
    Frames(4);
    EXPECT_EQ(content->anchoredPosition.x, 0.0f) << "it snaps back to the item it stood at";
    EXPECT_EQ(Centre(), "A");
    // The timer and the dots still move it.
    Frames(44);
    EXPECT_EQ(Centre(), "B");
    Tap(DotOf("C")->gameObject());
    Frames(4);
    EXPECT_EQ(Centre(), "C");
    EXPECT_FALSE(scroll->enabled());
}

TEST_F(ImageSwiperTest, NoAdvanceWhileDisabledAndNoneWhenAutomaticAdvanceIsOff) {
    Make("ABC");
    Frames(5);
    swiper->SetEnabled(false);
    Advance();
    Advance();
    EXPECT_EQ(Centre(), "A");
    swiper->SetEnabled(true);
    Advance();
    EXPECT_EQ(Centre(), "B") << "enabling arms the timer again";
    swiper->enbaleAuto = false;
    swiper->InitStates();
    Advance();
    Advance();
    EXPECT_EQ(Centre(), "A") << "InitStates goes back to the first item and arms nothing";
}

TEST(TipNodeTest, ADotWithoutCarouselAnimatesInFourTenthsOfASecond) {
    Runtime rt;
    GameObject* dot = GameObject::Create("Dot");
    auto* tip = dot->AddComponent<TipNode>();
    GameObject* sel = GameObject::Create("Sel", dot);
    GameObject* unsel = GameObject::Create("Unsel", dot);
    tip->selImg = sel->AddComponent<Image>();
    tip->unselImg = unsel->AddComponent<Image>();
    sel->transform()->localScale = {0, 0, 0};
    tip->Selected();
    EXPECT_TRUE(sel->activeSelf());
    for (int i = 0; i < 3; ++i)
        rt.Step(0.125f);
    EXPECT_TRUE(unsel->activeSelf()) << "hidden only once it has shrunk away";
    EXPECT_LT(sel->transform()->localScale.x, 1.0f);
    rt.Step(0.125f);
    EXPECT_EQ(sel->transform()->localScale, (Vector3{1, 1, 1}));
    EXPECT_FALSE(unsel->activeSelf());
    EXPECT_EQ(unsel->transform()->localScale, (Vector3{0, 0, 0}));
    // Unselected halfway through: the shrinking look stops where it is and grows back.
    tip->Unselected();
    rt.Step(0.125f);
    tip->Selected();
    rt.Step(0.5f);
    EXPECT_TRUE(sel->activeSelf());
    EXPECT_FALSE(unsel->activeSelf());
    tip->Click();  // no carousel: nothing happens
}

}  // namespace
