/*
 * Steps a Runtime in frames of fixed length and compares tweened positions and scales with values
 * worked out by hand. A tween is created through Tweens, configured by chained calls, moved during
 * Step and dropped when it completes, is killed or loses its target. The tests pin the order
 * inside a step: the start value is read at the first move, and the end value is written before
 * the completion callback. The easing curves are also tested alone, without a runtime.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/object/GameObject.h"
#include "platform/object/Objects.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Time.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

// Frames of an eighth of a second, so that durations in eighths end on a frame exactly.
constexpr float kFrame = 0.125f;

class TweensTest : public ::testing::Test {
  protected:
    // A new object has a plain transform; it is replaced because anchoredPosition belongs to
    // RectTransform. The returned pointer stays valid only as long as the object does.
    RectTransform* MakeRect(const char* name) {
        return GameObject::Create(name)->ReplaceTransform<RectTransform>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step(kFrame);
    }

    // Each test gets a fresh runtime, so a tween left running in one test is not counted in the
    // next.
    Runtime rt;
};

TEST_F(TweensTest, MovesAlongTheDefaultEasingAndCompletesOnceAtTheEnd) {
    RectTransform* rect = MakeRect("content");
    rect->anchoredPosition = {100, 10};
    int completions = 0;
    Vector2 atCompletion{};
    // Half a second is four frames. The callback copies the position so that the order of the last
    // write and the call can be checked afterwards.
    Tweens::AnchorPos(*rect, {-100, 10}, 0.5f).OnComplete([&] {
        ++completions;
        atCompletion = rect->anchoredPosition;
    });
    EXPECT_EQ(rect->anchoredPosition, (Vector2{100, 10})) << "nothing moves before the tween step";

    std::vector<float> xs;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        xs.push_back(rect->anchoredPosition.x);
    }
    // Quick at first, settling at the end: 100 - 200 * Evaluate(OutQuad, t) at t = 1/4, 1/2, 3/4, 1.
    EXPECT_FLOAT_EQ(xs[0], 100 - 200 * 0.4375f);
    // OutQuad is 1 - (1 - t)^2. At t = 1/2 that is 0.75, which puts x at 100 - 150 = -50, already
    // past the middle.
    EXPECT_FLOAT_EQ(xs[1], 100 - 200 * 0.75f);
    EXPECT_FLOAT_EQ(xs[2], 100 - 200 * 0.9375f);
    // Compared exactly: the end must be the target value itself, with no rounding left over from
    // the easing.
    EXPECT_EQ(xs[3], -100.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(atCompletion, (Vector2{-100, 10})) << "the end value is set before the callback runs";
    // Further frames must neither call back again nor keep the finished tween in the list.
    Frames(4);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::Current().count(), 0u);
}

TEST_F(TweensTest, RunsInScaledGameTime) {
    struct Case {
        float timeScale;
        int frames;
        float scale;  // localScale.x afterwards
    } cases[] = {
        {1, 2, 1.0f},     // done after 0.25 s
        {0.5f, 2, 0.5f},  // halfway (linear)
        {0, 8, 0.0f},     // paused game time stands still
    };
    for (const auto& c : cases) {
        auto* object = GameObject::Create("dot");
        // The tween starts from the scale it finds, so with 0 as start and 1 as target the scale
        // reads directly as progress.
        object->transform()->localScale = {0, 0, 0};
        Tweens::Scale(*object->transform(), {1, 1, 1}, 0.25f).SetEase(Ease::Linear);
        Time::SetTimeScale(c.timeScale);
        Frames(c.frames);
        EXPECT_FLOAT_EQ(object->transform()->localScale.x, c.scale) << "time scale " << c.timeScale;
        // The scale is restored for the next case, and the object is destroyed because its tween
        // may still be unfinished.
        Time::SetTimeScale(1);
        DestroyImmediate(object);
    }
}

TEST_F(TweensTest, KillStopsWhereItIsWithoutEndValueOrCallback) {
    RectTransform* a = MakeRect("a");
    RectTransform* b = MakeRect("b");
    bool aDone = false, bDone = false;
    Tweens::AnchorPos(*a, {80, 0}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { aDone = true; });
    Tweens::Scale(*a, {2, 2, 2}, 0.5f).SetEase(Ease::Linear).OnComplete([&] { aDone = true; });
    Tweens::AnchorPos(*b, {80, 0}, 0.5f).OnComplete([&] { bDone = true; });
    // Two of four frames, half way with linear easing: 80 * 0.5 = 40 for the position and 1 + 0.5
    // = 1.5 for the scale.
    Frames(2);
    // Returns how many tweens it ended, here the position and the scale of the same target; a
    // second call finds none.
    EXPECT_EQ(Tweens::Kill(*a), 2);
    EXPECT_FALSE(Tweens::Current().IsTweening(*a));
    Frames(4);
    EXPECT_EQ(a->anchoredPosition, (Vector2{40, 0})) << "it stays where the kill found it";
    EXPECT_FLOAT_EQ(a->localScale.x, 1.5f);
    EXPECT_FALSE(aDone);
    EXPECT_TRUE(bDone) << "another target's tween runs on";
    EXPECT_EQ(Tweens::Kill(*a), 0);
}

TEST_F(TweensTest, ATweenOfADestroyedTargetEndsSilently) {
    RectTransform* rect = MakeRect("item");
    bool done = false;
    // The handle is kept to show that it can still be asked once its target is gone.
    Tween tween = Tweens::AnchorPos(*rect, {50, 50}, 0.5f).OnComplete([&] { done = true; });
    Frames(1);
    // Takes effect at a later point of the frame; the eight frames run well past the tween's end,
    // so a late callback would be noticed.
    Destroy(rect->gameObject());
    Frames(8);
    EXPECT_FALSE(done);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_EQ(Tweens::Current().count(), 0u);
}

TEST_F(TweensTest, ACallbackMayStartAndKillTweensWhichFollowTheNextFrame) {
    RectTransform* rect = MakeRect("dot");
    rect->anchoredPosition = {0, 0};
    // Declared outside the callback so that the handle outlives it and can be checked in the
    // frames that follow.
    Tween later;
    Tweens::AnchorPos(*rect, {10, 0}, kFrame).OnComplete([&] {
        // Replaces whatever else moves it, and starts from where the first tween left it.
        Tweens::Kill(*rect);
        // Created during a tween step but not moved by it. The next two frames take y from 0 to 10
        // and then 20, while x is 10 at both ends.
        later = Tweens::AnchorPos(*rect, {10, 20}, 2 * kFrame).SetEase(Ease::Linear);
    });
    Frames(1);
    EXPECT_EQ(rect->anchoredPosition, (Vector2{10, 0}));
    EXPECT_TRUE(later.IsActive());
    Frames(1);
    EXPECT_EQ(rect->anchoredPosition, (Vector2{10, 10}));
    Frames(1);
    EXPECT_EQ(rect->anchoredPosition, (Vector2{10, 20}));
    EXPECT_FALSE(later.IsActive());
}

TEST_F(TweensTest, StartsFromTheValueItFindsWhenItFirstMoves) {
    RectTransform* rect = MakeRect("content");
    rect->anchoredPosition = {0, 0};
    Tweens::AnchorPos(*rect, {100, 0}, 0.25f).SetEase(Ease::Linear);
    // A jump in the same frame, before the tween step (as a carousel's recycling does).
    rect->anchoredPosition = {200, 0};
    Frames(1);
    // One of two frames from 200 to 100 gives 150. A start value taken at creation would have
    // given 50.
    EXPECT_EQ(rect->anchoredPosition, (Vector2{150, 0}));
}

TEST(EaseTest, EveryCurveRunsFromZeroToOne) {
    for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic}) {
        EXPECT_EQ(Evaluate(e, 0), 0.0f) << static_cast<int>(e);
        EXPECT_EQ(Evaluate(e, 1), 1.0f) << static_cast<int>(e);
        // Frames seldom end exactly on a duration, so a progress past 1 has to hold the end value.
        EXPECT_EQ(Evaluate(e, 2), 1.0f) << "clamped, " << static_cast<int>(e);
        float previous = 0;
        for (int i = 1; i <= 16; ++i) {
            // Sixteenths are exact in binary. The comparison allows equal neighbours but no step
            // back.
            float v = Evaluate(e, static_cast<float>(i) / 16);
            EXPECT_GE(v, previous) << "never turns back, " << static_cast<int>(e);
            previous = v;
        }
    }
}

}  // namespace
