/*
 * Steps a runtime by fixed frame times and records which picture a sprite renderer shows after
 * each frame. The fixture makes four distinguishable textures and animations at 20 pictures a
 * second, so the expected sequences can be worked out by hand. Looping, restarting on activation,
 * a separate target renderer and the time scale are all judged by the index of the shown picture.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Runtime.h"
#include "platform/sprite/SpriteAnimation.h"
#include "platform/sprite/SpriteRenderer.h"

using namespace platform;

namespace {

class SpriteAnimationTest : public ::testing::Test {
  protected:
    SpriteAnimationTest() {
        // Shown compares pointers, so the textures only need to be different objects; their
        // contents play no part.
        for (int i = 0; i < 4; ++i)
            pictures.push_back(std::make_shared<Texture2D>("picture " + std::to_string(i)));
    }
    // Which picture the renderer shows, as an index into `pictures`.
    int Shown(const SpriteRenderer* r) const {
        for (size_t i = 0; i < pictures.size(); ++i)
            if (r->sprite == pictures[i]) return static_cast<int>(i);
        // Also the answer for a renderer that has no sprite yet.
        return -1;
    }
    // The picture shown after each of `frames` frames of 1/60 s.
    std::vector<int> Run(const SpriteRenderer* r, int frames) {
        std::vector<int> shown;
        for (int i = 0; i < frames; ++i) {
            rt.Step(1.0f / 60);
            shown.push_back(Shown(r));
        }
        return shown;
    }
    // The fields are set after AddComponent but before the first Step, which is when Start runs.
    // With no target set, the animation drives the renderer on its own object.
    SpriteAnimation* Make(bool loop, GameObject* parent = nullptr) {
        auto* go = GameObject::Create("boom", parent);
        go->AddComponent<SpriteRenderer>();
        auto* a = go->AddComponent<SpriteAnimation>();
        a->sprites = pictures;
        a->framesPerSecond = 20;  // three frames of 1/60 s per picture
        a->loop = loop;
        return a;
    }

    Runtime rt;
    std::vector<std::shared_ptr<Texture2D>> pictures;
};

TEST_F(SpriteAnimationTest, StepsThroughThePicturesAtItsRate) {
    struct Case {
        bool loop;
        // Frame n has seen n/60 s, so the picture index is n/3 rounded down: frame 3 shows 1 and
        // frame 11 shows 3. At frame 12 the index would be 4, where the loop wraps to 0 and the
        // single run stays on 3.
        std::vector<int> expected;  // after each frame
    } cases[] = {
        {false, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3}},
        {true, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 0, 0, 0, 1}},
    };
    for (auto& c : cases) {
        auto* animation = Make(c.loop);
        auto* renderer = animation->GetComponent<SpriteRenderer>();
        // The first frame runs Start; the picture changes once a twentieth of a second has passed.
        EXPECT_EQ(Run(renderer, 15), c.expected) << (c.loop ? "loop" : "once");
        // After 15 frames the single run is past its end and has stopped by itself; the loop never
        // ends.
        EXPECT_EQ(animation->isPlaying(), c.loop);
        DestroyImmediate(animation->gameObject());
    }
}

TEST_F(SpriteAnimationTest, PlaysAgainFromTheStartWhenTakenFromThePool) {
    auto* pool = GameObject::Create("pool");
    auto* animation = Make(false, pool);
    auto* renderer = animation->GetComponent<SpriteRenderer>();
    // Seven frames are 7/60 s, which is two whole pictures and a remainder.
    Run(renderer, 7);
    EXPECT_EQ(Shown(renderer), 2);
    animation->gameObject()->SetActive(false);
    Run(renderer, 30);
    EXPECT_EQ(Shown(renderer), 2) << "an inactive animation stands still";
    animation->gameObject()->SetActive(true);
    // No frame has run since the activation, so the restart itself must have put the first picture
    // back.
    EXPECT_EQ(Shown(renderer), 0);
    EXPECT_EQ(Run(renderer, 4), (std::vector<int>{0, 0, 1, 1}));
    // Activation through a parent restarts it too.
    pool->SetActive(false);
    pool->SetActive(true);
    // Four frames had brought it to picture 1, so 0 can only come from the parent being switched
    // on again.
    EXPECT_EQ(animation->frame(), 0u);
}

TEST_F(SpriteAnimationTest, DrivesAnotherRendererAndFollowsGameTime) {
    auto* animation = Make(true);
    auto* other = GameObject::Create("layer")->AddComponent<SpriteRenderer>();
    animation->target = other;
    // The other renderer had no sprite, so picture 0 appearing before a frame has run comes from
    // Restart.
    animation->Restart();
    EXPECT_EQ(Shown(other), 0);
    rt.Step(1.0f / 60);
    Time::SetTimeScale(0);
    Run(other, 30);
    EXPECT_EQ(Shown(other), 0) << "paused game time pauses the animation";
    Time::SetTimeScale(1);
    // Together with the 1/60 s before the pause this makes 7/60 s, so one long frame must move on
    // two pictures at once.
    rt.Step(0.1f);
    EXPECT_EQ(Shown(other), 2);
}

}  // namespace
