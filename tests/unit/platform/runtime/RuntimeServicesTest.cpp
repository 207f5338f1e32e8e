// How services take part in the frame loop: polled once a frame, after the input hooks and before Start
// and Update, in the order they were added, and only while they are added; and between frames, where what
// their completions set going runs through to its scene load while the frame's other steps wait.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/FrameService.h"
#include "platform/runtime/FrameWake.h"
#include "platform/runtime/RealTimeLoop.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Completion.h"

using namespace platform;

namespace {

std::vector<std::string> g_order;

class Recorder : public FrameService {
  public:
    explicit Recorder(std::string name) : _name(std::move(name)) {}
    void Poll() override {
        g_order.push_back(_name);
        if (then) then();
    }
    std::function<void()> then;

  private:
    std::string _name;
};

class Starter : public Component {
  public:
    void Start() override { g_order.push_back("start"); }
    void Update() override { g_order.push_back("update"); }
};

class RuntimeServicesTest : public ::testing::Test {
  protected:
    void SetUp() override { g_order.clear(); }
    Recorder first{"first"}, second{"second"}, late{"late"};
    Runtime rt;
};

TEST_F(RuntimeServicesTest, ServicesArePolledOnceAFrameAfterInputAndBeforeTheComponents) {
    rt.AddFrameHook(FramePhase::Poll, [] { g_order.push_back("input"); });
    rt.AddService(first);
    rt.AddService(second);
    rt.AddService(first);  // already there: still once a frame
    GameObject::Create("object")->AddComponent<Starter>();
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, (std::vector<std::string>{"input", "first", "second", "start", "update"}));
}

TEST_F(RuntimeServicesTest, AServiceRemovedDuringAPollIsNotPolledAndOneAddedWaitsForTheNextFrame) {
    rt.AddService(first);
    rt.AddService(second);
    first.then = [&] {
        rt.RemoveService(second);
        rt.AddService(late);
        first.then = nullptr;
    };
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, std::vector<std::string>{"first"});
    g_order.clear();
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "late"}));
    rt.RemoveService(first);
    rt.RemoveService(late);
    g_order.clear();
    rt.Step(1.0f / 60);
    EXPECT_TRUE(g_order.empty());
}

// A flow of two awaited completions (one answered by a service's poll, the next by the flow before it)
// that ends in a scene load is carried through by one poll between frames; Start, Update, frame waits
// and frame time wait for the next frame.
TEST_F(RuntimeServicesTest, BetweenFramesAServicesCompletionCarriesAFlowThroughToItsSceneLoad) {
    Completion<int> reply, second;
    first.then = [&] { reply.Complete(1); };
    rt.AddService(first);
    auto* host = GameObject::Create("host")->AddComponent<Starter>();
    host->StartCoroutine(
        [](Completion<int>& reply, Completion<int>& second, Runtime& rt) -> Coroutine {
            co_await reply;
            g_order.push_back("reply");
            second.Complete(2);
            co_await second;
            g_order.push_back("second");
            rt.scenes().LoadSceneFromText("Next", "next.scene.json",
                                          R"({"objects":[{"name":"NextRoot","components":[]}]})", nullptr,
                                          LoadSceneMode::Additive);
        }(reply, second, rt),
        "flow");
    bool framed = false;
    host->StartCoroutine(
        [](bool& framed) -> Coroutine {
            co_await NextFrame{};
            framed = true;
        }(framed),
        "frame wait");
    const auto frames = rt.time().frameCount;
    const auto time = rt.time().time;

    rt.PollBetweenFrames();
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "reply", "second"}));
    EXPECT_NE(rt.scenes().GetSceneByName("Next"), nullptr);
    EXPECT_FALSE(framed);
    EXPECT_EQ(rt.time().frameCount, frames);
    EXPECT_EQ(rt.time().time, time);

    g_order.clear();
    first.then = nullptr;
    rt.Step(1.0f / 60);
    EXPECT_EQ(g_order, (std::vector<std::string>{"first", "start", "update"}));
    EXPECT_TRUE(framed);
}

// A wake given before the wait, or during it from another thread, ends the wait; one given to nobody is
// kept for the next wait only, and a wait without one lasts until its deadline.
TEST(FrameWakeTest, AWakeEndsTheNextWaitOnceAndOnlyOnce) {
    using Clock = FrameWake::Clock;
    FrameWake::Reset();
    EXPECT_FALSE(FrameWake::WaitUntil(Clock::now()));
    FrameWake::Notify();
    FrameWake::Notify();
    EXPECT_TRUE(FrameWake::WaitUntil(Clock::now() + std::chrono::seconds(30)));
    EXPECT_FALSE(FrameWake::WaitUntil(Clock::now()));
    std::thread worker([] { FrameWake::Notify(); });
    // Not a sleep: the worker's wake ends it; the deadline only bounds a broken wake.
    EXPECT_TRUE(FrameWake::WaitUntil(Clock::now() + std::chrono::seconds(30)));
    worker.join();
}

// The real-time loop: a wake that comes during a frame (here from the frame's own poll) is answered by a
// poll before the next frame, which the log records between the two frames.
TEST_F(RuntimeServicesTest, TheRealTimeLoopPollsBetweenFramesWhenWokenAndLogsIt) {
    rt.AddService(first);
    bool woken = false;
    first.then = [&] {
        g_order.push_back("frame " + std::to_string(rt.time().frameCount));
        if (!woken) FrameWake::Notify();
        woken = true;
    };
    FrameWake::Reset();
    RealTimeLoop loop(rt, true);
    EXPECT_EQ(loop.Run([](int64_t frames) { return frames >= 2; }), 2);
    EXPECT_EQ(g_order,
              (std::vector<std::string>{"first", "frame 1", "first", "frame 1", "first", "frame 2"}));
    const auto log = ::testing::TempDir() + "tervane-frame-log.txt";
    ASSERT_TRUE(loop.WriteLog(log));
    std::ifstream in(log);
    std::vector<std::string> kinds;
    for (std::string line; std::getline(in, line);)
        kinds.push_back(line.substr(line.rfind(' ') + 1));
    EXPECT_EQ(kinds, (std::vector<std::string>{"0", "1", "0"}));
    std::filesystem::remove(log);
}

}  // namespace
