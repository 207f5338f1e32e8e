// The bound on concurrent password hashes, with plain threads and no hashing.
#include "HashGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The passes held in first and second keep both slots taken, so the third call can only wait out
// its 10 ms. That refusal adds to Refused and not to Entered, which is why the last line expects
// 3: two calls at the start and one after the release.
TEST(HashGateTest, HandsOutAtMostItsSlotsAndRefusesAfterTheWait) {
    HashGate gate(2);
    auto first = gate.Enter(0ms);
    auto second = gate.Enter(0ms);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(gate.Enter(10ms));
    EXPECT_EQ(gate.Refused(), 1u);
    // A waiter gets the slot that is given back.
    std::thread release([&] {
        std::this_thread::sleep_for(20ms);
        first.reset();
    });
    EXPECT_TRUE(gate.Enter(10s));
    release.join();
    EXPECT_EQ(gate.Entered(), 3u);
}

TEST(HashGateTest, ManyThreadsNeverHoldMoreThanTheSlots) {
    HashGate gate(3);
    std::atomic<int> inside = 0;
    std::atomic<int> most = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 20; ++j) {
                auto pass = gate.Enter(10s);
                ASSERT_TRUE(pass);
                int now = ++inside;
                int seen = most;
                // A failed exchange reloads seen with the current maximum, so the loop ends once
                // the recorded value is at least now.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::yield();
                // Counted down while pass is still alive, so inside can't include a thread whose
                // slot is already back.
                --inside;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_LE(most, 3);
    EXPECT_LE(gate.Peak(), 3u);
    EXPECT_EQ(gate.Entered(), 16u * 20u);
}

TEST(HashGateTest, DefaultSlotsFitTheMemoryBudget) {
    EXPECT_GE(HashGate::DefaultSlots(), 1u);
    EXPECT_LE(HashGate::DefaultSlots() * HashGate::kMemoryPerHash, HashGate::kMemoryBudget);
}

}  // namespace
