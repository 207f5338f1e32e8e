#include <gtest/gtest.h>

#include "platform/app/Log.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Completion.h"

using namespace platform;

namespace {

class Host : public Component {};

class CoroutineTest : public ::testing::Test {
  protected:
    // Frames of 1/64 s, exact in binary, so due times land on a frame.
    void Frames(int n, float dt = 1.0f / 64) {
        for (int i = 0; i < n; ++i)
            rt.Step(dt);
    }
    Runtime rt;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

Coroutine Steps(std::vector<std::string>& log) {
    log.push_back("start");
    co_await WaitForSeconds{1};
    log.push_back("after 1s");
    co_await NextFrame{};
    log.push_back("next frame");
    co_await WaitForSecondsRealtime{0.5};
    log.push_back("after 0.5s real");
}

TEST_F(CoroutineTest, WaitsInScaledAndRealTime) {
    std::vector<std::string> log;
    host->StartCoroutine(Steps(log));
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    Time::SetTimeScale(0);
    Frames(120);
    EXPECT_EQ(log.size(), 1u) << "scaled waits stand still while time is paused";
    Time::SetTimeScale(1);
    Frames(63);
    EXPECT_EQ(log.size(), 1u);
    Frames(1);
    EXPECT_EQ(log.back(), "after 1s");
    Frames(1);
    EXPECT_EQ(log.back(), "next frame");
    Time::SetTimeScale(0);
    Frames(31);
    EXPECT_EQ(log.back(), "next frame");
    Frames(1);
    EXPECT_EQ(log.back(), "after 0.5s real");
}

TEST_F(CoroutineTest, StoppedWhenOwnerDestroyedOrDeactivated) {
    int ticks = 0;
    auto loop = [&]() -> Coroutine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    host->StartCoroutine(loop());
    Frames(3);
    EXPECT_EQ(ticks, 4);
    host->gameObject()->SetActive(false);
    Frames(3);
    EXPECT_EQ(ticks, 4);
    host->gameObject()->SetActive(true);
    host->StartCoroutine(loop());
    Destroy(host->gameObject());
    Frames(3);
    EXPECT_EQ(ticks, 6) << "runs in the frame of Destroy, which takes effect after it";
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
}

Task<int> Twice(int x) {
    co_await NextFrame{};
    co_return x * 2;
}

TEST_F(CoroutineTest, NestedTasksReturnValuesAndExceptionsEndTheFlow) {
    int result = 0;
    bool after = false;
    auto flow = [&]() -> Coroutine {
        result = co_await Twice(21);
        throw std::runtime_error("boom");
        after = true;
    };
    Log::TakeRecent();
    host->StartCoroutine(flow(), "flow");
    Frames(2);
    EXPECT_EQ(result, 42);
    EXPECT_FALSE(after);
    auto lines = Log::TakeRecent();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find("boom"), std::string::npos);
    EXPECT_EQ(lines.back().level, LogLevel::Error);
}

TEST_F(CoroutineTest, WaitUntilAndOutsideCompletion) {
    bool flag = false;
    std::string got;
    Completion<std::string> answer;
    auto flow = [&]() -> Coroutine {
        co_await WaitUntil{[&] { return flag; }};
        got = co_await answer;
    };
    host->StartCoroutine(flow());
    Frames(5);
    flag = true;
    Frames(1);
    EXPECT_TRUE(got.empty());
    answer.Complete("done");
    EXPECT_TRUE(got.empty()) << "completion resumes on the next tick, never inside the caller";
    Frames(1);
    EXPECT_EQ(got, "done");
}

TEST_F(CoroutineTest, NamedTimersFireCancelAndDieWithOwner) {
    int once = 0, repeat = 0;
    host->Invoke("once", 0.5, [&] { ++once; });
    host->InvokeRepeating("tick", 0.25, 0.25, [&] { ++repeat; });
    EXPECT_TRUE(host->IsInvoking("once"));
    Frames(31);
    EXPECT_EQ(once, 0);
    Frames(1);
    EXPECT_EQ(once, 1);
    EXPECT_FALSE(host->IsInvoking("once"));
    EXPECT_EQ(repeat, 2);
    host->CancelInvoke("tick");
    Frames(60);
    EXPECT_EQ(repeat, 2);
    host->InvokeRepeating("tick", 0, 0.1, [&] { ++repeat; });
    Frames(1, 1.0f);  // one long frame fires a repeating timer once, not a backlog
    EXPECT_EQ(repeat, 3);
    DestroyImmediate(host->gameObject());
    Frames(30);
    EXPECT_EQ(repeat, 3);
}

}  // namespace
