// The ring of newest log lines that the diagnostics console reads.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/Log.h"

using namespace platform;

namespace {

// Keeps the test's own log lines off stderr. The switch is static, so TearDown turns output back
// on for the tests that follow.
class LogRingTest : public ::testing::Test {
  protected:
    void SetUp() override { Log::SetStderr(false); }
    void TearDown() override { Log::SetStderr(true); }
};

TEST_F(LogRingTest, LinesComeInOrderWithTheirLevelAndTimeAndTheRingKeepsTheNewest) {
    // The log is shared by the whole process, so earlier tests may have written to it. Since
    // returns entries numbered above the given one, which limits the results to this test's lines.
    uint64_t start = Log::LastSeq();
    Log::Info("eins");
    Log::Warning("zwei");
    Log::Error("drei");
    std::vector<LogEntry> got = Log::Since(start);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].text, "eins");
    EXPECT_EQ(got[1].level, LogLevel::Warning);
    EXPECT_EQ(got[2].level, LogLevel::Error);
    EXPECT_EQ(got[2].seq, start + 3);
    ASSERT_EQ(got[0].time.size(), 12u) << got[0].time;  // hh:mm:ss.mmm
    EXPECT_EQ(got[0].time[2], ':');
    EXPECT_EQ(got[0].time[8], '.');
    EXPECT_TRUE(Log::Since(Log::LastSeq()).empty());
    EXPECT_EQ(Log::Since(start + 2).size(), 1u);

    for (int i = 0; i < 2500; ++i)
        Log::Info("line " + std::to_string(i));
    got = Log::Since(start);
    ASSERT_EQ(got.size(), Log::kRingSize) << "an old number gives the whole ring";
    // With 2500 lines written and 500 as the first survivor, the ring holds 2000. A different
    // kRingSize needs a different number here.
    EXPECT_EQ(got.front().text, "line 500");
    EXPECT_EQ(got.back().text, "line 2499");
    for (size_t i = 1; i < got.size(); ++i)
        ASSERT_EQ(got[i].seq, got[i - 1].seq + 1);
}

TEST_F(LogRingTest, LinesFromOtherThreadsArriveWholeAndInTheOrderTheyWereWritten) {
    uint64_t start = Log::LastSeq();
    // 800 lines in total stay below the ring's 2000, so none is pushed out before it is counted.
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Log::Info("w" + std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& w : writers)
        w.join();
    std::vector<LogEntry> got = Log::Since(start);
    ASSERT_EQ(got.size(), static_cast<size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    for (const LogEntry& e : got) {
        // The writer's number is read as one digit, which limits kThreads to ten. Writers may
        // interleave freely, as in w0 0, w2 0, w0 1; only the count within each writer must rise
        // without gaps.
        int t = e.text[1] - '0';
        ASSERT_EQ(e.text, "w" + std::to_string(t) + " " + std::to_string(next[t]))
            << "each writer's own order";
        ++next[t];
    }
}

}  // namespace
