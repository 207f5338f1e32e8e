/*
 * Drives coroutines and named timers through a real Runtime, one Step at a time, and checks in
 * which frame each of them runs. A component starts them, the scheduler resumes them during Step,
 * and they end when they finish, are stopped or cancelled, or lose their owner. Test bodies count
 * ticks or append to logs that the coroutines and callbacks capture by reference. The expected
 * numbers depend on the frame length and on the time scale, which several tests change while they
 * run.
 */
#include <gtest/gtest.h>

#include "platform/base/Log.h"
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
        // The length passed to Step is real time; scaled time moves by it times the time scale.
        // Sixty-four default frames make exactly one second.
        for (int i = 0; i < n; ++i)
            rt.Step(dt);
    }
    // Declared before host because members are initialised in order, and the object has to be
    // created while a runtime exists.
    Runtime rt;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
};

// The reference is kept in the coroutine's frame across its waits, so the vector must outlive the
// run.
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
    // StartCoroutine runs the body up to its first wait before it returns, so one entry is there
    // without a frame.
    EXPECT_EQ(log, std::vector<std::string>{"start"});
    Time::SetTimeScale(0);
    Frames(120);
    EXPECT_EQ(log.size(), 1u) << "scaled waits stand still while time is paused";
    Time::SetTimeScale(1);
    // 63 frames are 63/64 s, one short of the wait. The 120 paused frames before them counted for
    // nothing.
    Frames(63);
    EXPECT_EQ(log.size(), 1u);
    Frames(1);
    EXPECT_EQ(log.back(), "after 1s");
    Frames(1);
    EXPECT_EQ(log.back(), "next frame");
    Time::SetTimeScale(0);
    // The real-time wait advances although the scale is 0: 31 frames fall short of 0.5 s and the
    // 32nd reaches it.
    Frames(31);
    EXPECT_EQ(log.back(), "next frame");
    Frames(1);
    EXPECT_EQ(log.back(), "after 0.5s real");
}

TEST_F(CoroutineTest, StoppedWhenOwnerDestroyedOrDeactivated) {
    int ticks = 0;
    // Captures live in the lambda object, not in the coroutine's frame. It is kept in a named
    // variable so that it outlives each resumption; a temporary would leave the captures dangling.
    auto loop = [&]() -> Coroutine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    host->StartCoroutine(loop());
    Frames(3);
    // One tick at the start and one in each of three frames.
    EXPECT_EQ(ticks, 4);
    host->gameObject()->SetActive(false);
    Frames(3);
    EXPECT_EQ(ticks, 4);
    host->gameObject()->SetActive(true);
    // Activating the object again does not revive the stopped loop, so a new one is started, which
    // brings ticks to 5 at once.
    host->StartCoroutine(loop());
    Destroy(host->gameObject());
    Frames(3);
    EXPECT_EQ(ticks, 6) << "runs in the frame of Destroy, which takes effect after it";
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
}

// The argument is taken by value, so it is still there when the body goes on a frame later.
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
    // Empties the recent log, so the lines read below come from this flow.
    Log::TakeRecent();
    host->StartCoroutine(flow(), "flow");
    // The exception does not leave Step: it ends the coroutine and shows up as an error in the
    // log.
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
    // This frame finds the flag set, and the flow moves on to wait for the answer, which has not
    // been given yet.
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
    // 31 frames are just under 0.5 s. By the 32nd, the repeating timer has been due at 0.25 s and
    // 0.5 s, hence two firings.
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

namespace {

// When a repeating timer fires, in game seconds after it was set, over `seconds` of frames of 1/64 s.
std::vector<double> FireTimes(Runtime& rt, Host* host, double first, double every, double seconds) {
    std::vector<double> times;
    // Times are taken relative to this moment because the cases run one after another on the same
    // runtime.
    double start = Time::time();
    host->InvokeRepeating("spawn", first, every, [&] { times.push_back(Time::time() - start); });
    // The cast drops a part frame: 1.9 s gives 121 frames, about 1.89 s, so a timer due at 2 s
    // does not fire.
    for (int i = 0; i < static_cast<int>(seconds * 64); ++i)
        rt.Step(1.0f / 64);
    // The callback refers to locals of this function, so the timer has to be gone before it
    // returns.
    host->CancelInvoke("spawn");
    return times;
}

TEST_F(CoroutineTest, RepeatingTimersKeepTheirPhaseFromTheFirstDelay) {
    // Later firings count from when the first was due, not from when it ran: the zero delay fires
    // at 1/64 s, yet the next comes at 0.5 s and not at 0.5 + 1/64. These times are sums of binary
    // fractions, so they can be compared exactly.
    struct Case {
        double first, every, seconds;
        std::vector<double> expected;
    } cases[] = {
        {1, 4, 14, {1, 5, 9, 13}},
        {15, 30, 80, {15, 45, 75}},
        {60, 90, 200, {60, 150}},
        {0, 0.5, 1.9, {1.0 / 64, 0.5, 1, 1.5}},  // a zero delay is due at the next tick
    };
    for (auto& c : cases)
        EXPECT_EQ(FireTimes(rt, host, c.first, c.every, c.seconds), c.expected)
            << "first " << c.first << ", every " << c.every;
}

TEST_F(CoroutineTest, RepeatingTimersRunWhileTheOwnerIsInactiveAndEndWithIt) {
    int fired = 0;
    host->InvokeRepeating("spawn", 1, 1, [&] { ++fired; });
    host->gameObject()->SetActive(false);
    // Three seconds with the owner inactive still give the firings at 1, 2 and 3 s.
    Frames(64 * 3);
    EXPECT_EQ(fired, 3) << "unlike a timed sequence, a timer is not stopped by deactivation";
    host->gameObject()->SetActive(true);
    Destroy(host->gameObject());
    Frames(64 * 3);
    EXPECT_EQ(fired, 3) << "queued destruction ends the timer before its next tick";
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
}

TEST_F(CoroutineTest, TimerCallbacksMayCancelDestroyOrAddTimers) {
    std::vector<std::string> log;
    auto* other = GameObject::Create("other")->AddComponent<Host>();
    // Both due in the same tick: the first cancels the second, then destroys its own owner at once.
    host->InvokeRepeating("a", 1, 1, [&] {
        log.push_back("a");
        host->CancelInvoke("b");
        // Owned by the other object, so it survives the destruction below and fires at 1.5 s. Its
        // reference to the log is to the test's own variable, not to this callback's captures.
        other->Invoke("c", 0.5, [&] { log.push_back("c"); });
        // Comes last because host points to a destroyed component afterwards.
        DestroyImmediate(host->gameObject());
    });
    host->InvokeRepeating("b", 1, 1, [&] { log.push_back("b"); });
    Frames(64 * 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(CoroutineTest, ScaledTimersStandStillWhilePausedRealTimersDoNot) {
    int scaled = 0, real = 0;
    host->InvokeRepeating("scaled", 1, 1, [&] { ++scaled; });
    host->InvokeRepeating(
        "real", 1, 1, [&] { ++real; }, TimeKind::Real);
    Time::SetTimeScale(0);
    Frames(64 * 2);
    Time::SetTimeScale(1);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 2);
    // The scaled timer kept its full second through the pause and needs all 64 frames.
    Frames(64);
    EXPECT_EQ(scaled, 1);
}

}  // namespace

namespace {

// A coroutine that stops itself, or destroys its own owner, does so while its frame is on the stack: the
// frame goes only once it suspends, and it never resumes.
TEST_F(CoroutineTest, ACoroutineThatStopsItselfEndsAtItsNextWait) {
    std::vector<std::string> log;
    auto stopSelf = [&]() -> Coroutine {
        log.push_back("before");
        // Runs inside StartCoroutine, before the first wait, so the scheduler must already know
        // the coroutine for this stop to reach it.
        host->StopAllCoroutines();
        log.push_back("after the stop");
        co_await NextFrame{};
        log.push_back("resumed");
    };
    host->StartCoroutine(stopSelf());
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after the stop"}));

    log.clear();
    auto destroyOwner = [&]() -> Coroutine {
        co_await NextFrame{};
        log.push_back("destroying");
        DestroyImmediate(host->gameObject());
        co_await NextFrame{};
        log.push_back("resumed");
    };
    // A weak reference shows that the object is gone; host itself dangles after the destruction
    // and cannot be asked.
    Ref<GameObject> object(host->gameObject());
    host->StartCoroutine(destroyOwner());
    Frames(3);
    EXPECT_FALSE(object);
    EXPECT_EQ(log, (std::vector<std::string>{"destroying"}));
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
}

// The scheduler takes any object as owner. A component stops its coroutines and timers as it goes; an
// owner that is no component does not, and its waits, wait-until questions and timers are dropped at the
// next tick instead.
TEST_F(CoroutineTest, WaitsAndTimersOfAnOwnerThatIsGoneAreDroppedUnasked) {
    GameObject* owner = GameObject::Create("owner");
    int resumed = 0, asked = 0, fired = 0;
    auto next = [&]() -> Coroutine {
        co_await NextFrame{};
        ++resumed;
    };
    auto until = [&]() -> Coroutine {
        // A second question would answer yes and resume the coroutine, so asking on behalf of a
        // dead owner would show in both counters.
        co_await WaitUntil{[&] { return ++asked > 1; }};
        ++resumed;
    };
    rt.scheduler().Start(next(), owner, "next");
    rt.scheduler().Start(until(), owner, "until");
    rt.scheduler().AddTimer(owner, "once", 0, -1, TimeKind::Scaled, [&] { ++fired; });
    rt.scheduler().AddTimer(owner, "repeat", 0, 0, TimeKind::Real, [&] { ++fired; });
    ASSERT_EQ(asked, 1) << "asked once as the wait begins";
    // Destroyed before any frame has run, so whatever is pending at the first tick finds its owner
    // gone.
    DestroyImmediate(owner);
    Frames(3);
    EXPECT_EQ(resumed, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(rt.scheduler().RunningCount(), 0u);
}

}  // namespace
