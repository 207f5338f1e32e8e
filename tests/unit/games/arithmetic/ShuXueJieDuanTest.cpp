// The arithmetic generator over many draws: ranges, formats and hints of the three stages, even divisions,
// and the consequences of the swap shuffle.
#include "games/arithmetic/ShuXueJieDuan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/text/Utf16.h"

using platform::Application;

namespace {

// Draws questions from seeded random numbers and checks the finished text rather than the
// generator's workings. Parse splits an equation into its three numbers and its sign, and the
// stage tests then redo the sum and collect the distinct questions in a set, to prove that the
// corner cases turn up. One test makes the draws by hand from the same seed, which pins their
// order as well as their ranges. The shuffle is tested apart, on small numbered bags.
constexpr int kDraws = 20000;

struct Parsed {
    int a, b, c;
    std::string op;
};

// "a<op>b=c" with the hint "计算提示：a<op>b=<mark>"; fails the test when either does not match.
Parsed Parse(const ShuXueClass& q, const std::string& mark) {
    // The signs are alternatives, not a bracket class, because × and ÷ take several bytes in UTF-8
    // and a class would match single bytes. The number pattern accepts 0 but refuses leading zeros
    // and minus signs, so "05+1=6" fails.
    static const std::regex equation(R"(^(0|[1-9][0-9]*)(\+|-|×|÷)(0|[1-9][0-9]*)=(0|[1-9][0-9]*)$)");
    std::smatch m;
    EXPECT_TRUE(std::regex_match(q.name, m, equation)) << q.name;
    // A failed match leaves m empty. The -1 operands then fail the callers' range checks too,
    // instead of passing for a question.
    if (m.empty()) return {-1, -1, -1, ""};
    Parsed p{std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[4]), m[2]};
    EXPECT_EQ(q.provenance, "计算提示：" + std::string(m[1]) + p.op + std::string(m[3]) + "=" + mark)
        << q.name;
    return p;
}

class ShuXueJieDuanTest : public ::testing::Test {
  protected:
    // The same seed before each test makes its draws repeat, so the checks that a certain question
    // turns up give the same result on each run.
    void SetUp() override { Application::SeedRandom(20261224); }
};

TEST_F(ShuXueJieDuanTest, StageOneAddsAndSubtractsWithinTen) {
    std::set<std::string> seen;
    for (int i = 0; i < kDraws; ++i) {
        ShuXueClass q = ShuXueJieDuan::ShuXueJieDuanOne();
        EXPECT_EQ(q.connet, "计算范围：十以内加减。");
        Parsed p = Parse(q, "?");
        for (int n : {p.a, p.b, p.c})
            EXPECT_TRUE(n >= 0 && n <= 9) << q.name;
        if (p.op == "+")
            EXPECT_EQ(p.a + p.b, p.c) << q.name;
        else {
            // Stage one has no third sign, so anything else ends the test here.
            ASSERT_EQ(p.op, "-") << q.name;
            EXPECT_EQ(p.a - p.b, p.c) << q.name;
        }
        seen.insert(q.name);
    }
    // Zero operands occur, and every sum up to 9 is reached both ways.
    EXPECT_TRUE(seen.count("0+0=0") && seen.count("0-0=0"));
    EXPECT_TRUE(seen.count("9-9=0") && seen.count("0+9=9") && seen.count("9+0=9"));
    // Counted by x there are 10 + 9 + ... + 1 = 55 pairs. A pair gives x+y and also (x+y)-y, so 3
    // and 4 make 3+4=7 and 7-4=3.
    EXPECT_EQ(seen.size(), 2u * 55u);  // all pairs with x + y <= 9, as sums and as differences
}

TEST_F(ShuXueJieDuanTest, StageTwoAddsAndSubtractsWithinAHundred) {
    int largest = 0;
    for (int i = 0; i < kDraws; ++i) {
        ShuXueClass q = ShuXueJieDuan::ShuXueJieDuanTwo();
        EXPECT_EQ(q.connet, "计算范围：百以内加减。");
        Parsed p = Parse(q, "?");
        for (int n : {p.a, p.b, p.c})
            EXPECT_TRUE(n >= 0 && n <= 99) << q.name;
        EXPECT_EQ(p.op == "+" ? p.a + p.b : p.a - p.b, p.c) << q.name;
        largest = std::max({largest, p.a, p.b, p.c});
    }
    // Without this, a generator that drew just small numbers would pass all the range checks
    // above.
    EXPECT_GT(largest, 90);
}

TEST_F(ShuXueJieDuanTest, StageThreeMixesTheFourOperationsWithEvenDivisions) {
    std::set<std::string> ops, seen;
    for (int i = 0; i < kDraws; ++i) {
        ShuXueClass q = ShuXueJieDuan::ShuXueJieDuanThree();
        EXPECT_EQ(q.connet, "计算范围：百以内加减乘除。");
        // The hint of a multiplication or division ends in the full-width question mark, that of a
        // sum or difference in the ASCII one.
        bool fullWidth = q.name.find("×") != std::string::npos || q.name.find("÷") != std::string::npos;
        Parsed p = Parse(q, fullWidth ? "？" : "?");
        for (int n : {p.a, p.b, p.c})
            EXPECT_TRUE(n >= 0 && n <= 99) << q.name;
        if (p.op == "+") {
            EXPECT_EQ(p.a + p.b, p.c) << q.name;
        }
        if (p.op == "-") {
            EXPECT_EQ(p.a - p.b, p.c) << q.name;
        }
        if (p.op == "×") {
            // The limits 9 and 11 keep the largest product at 9×11=99, inside the range of a
            // hundred.
            EXPECT_LE(p.a, 9) << q.name;
            EXPECT_LE(p.b, 11) << q.name;
            EXPECT_EQ(p.a * p.b, p.c) << q.name;
        }
        if (p.op == "÷") {
            EXPECT_TRUE(p.b >= 1 && p.b <= 11) << q.name;  // a zero divisor is drawn again
            EXPECT_LE(p.c, 9) << q.name;
            // Multiplying back shows a remainder that integer division would hide: 7÷2=3 agrees
            // with 7 / 2, but 3 * 2 is 6.
            EXPECT_EQ(p.c * p.b, p.a) << q.name;
        }
        EXPECT_LE(q.name.size(), 10u);
        ops.insert(p.op);
        seen.insert(q.name);
    }
    EXPECT_EQ(ops, (std::set<std::string>{"+", "-", "×", "÷"}));
    EXPECT_TRUE(seen.count("9×11=99") && seen.count("99÷11=9") && seen.count("0÷5=0"));
    EXPECT_FALSE(seen.count("0÷0=0"));
}

TEST_F(ShuXueJieDuanTest, EquationsHaveAtLeastFiveAndAtMostEightCharacters) {
    // The text games lay an equation out one character per tile.
    for (int stage = 0; stage < 3; ++stage)
        for (int i = 0; i < 2000; ++i) {
            std::string name = ShuXueJieDuan::GetShuXueJieDuan(stage)->name;
            // Counted in UTF-16 units, so × and ÷ are one character though two bytes long: 0+0=0
            // has 5 and 10+10=20 has 8.
            size_t units = platform::Utf16::Length(name);
            EXPECT_TRUE(units >= 5 && units <= 8) << name;
        }
}

TEST_F(ShuXueJieDuanTest, TheDifficultyChoosesTheStage) {
    EXPECT_EQ(ShuXueJieDuan::GetShuXueJieDuan(0)->connet, "计算范围：十以内加减。");
    EXPECT_EQ(ShuXueJieDuan::GetShuXueJieDuan(1)->connet, "计算范围：百以内加减。");
    EXPECT_EQ(ShuXueJieDuan::GetShuXueJieDuan(2)->connet, "计算范围：百以内加减乘除。");
    // A stage outside 0 to 2 yields nothing rather than the nearest stage.
    EXPECT_FALSE(ShuXueJieDuan::GetShuXueJieDuan(3));
    EXPECT_FALSE(ShuXueJieDuan::GetShuXueJieDuan(-1));
}

TEST_F(ShuXueJieDuanTest, TheDrawsComeInTheWrittenOrder) {
    // Replaying the seed with the draws made by hand gives the same question.
    for (int i = 0; i < 200; ++i) {
        Application::SeedRandom(1000 + i);
        ShuXueClass q = ShuXueJieDuan::ShuXueJieDuanThree();
        Application::SeedRandom(1000 + i);
        // The upper bound is exclusive: 0 to 3 come out, for plus, minus, times and divide.
        int op = Application::RandomRange(0, 4);
        std::string expected;
        if (op < 2) {
            // x must be drawn before y, whose range depends on it: x = 99 leaves y only 0, which
            // keeps the sum at 99 or less.
            int x = Application::RandomRange(0, 100), y = Application::RandomRange(0, 100 - x);
            // A difference is a sum turned round, so it can't go below zero: x = 30 and y = 12
            // give 42-12=30.
            expected = op == 0 ? std::to_string(x) + "+" + std::to_string(y) + "=" + std::to_string(x + y)
                               : std::to_string(x + y) + "-" + std::to_string(y) + "=" + std::to_string(x);
        } else if (op == 2) {
            int x = Application::RandomRange(0, 10), y = Application::RandomRange(0, 12);
            expected = std::to_string(x) + "×" + std::to_string(y) + "=" + std::to_string(x * y);
        } else {
            // The quotient is drawn first and the dividend worked out from it. Each zero divisor
            // uses up one more draw, so the loop has to repeat exactly as the generator's does.
            int quotient = Application::RandomRange(0, 10), d = 0;
            while (d == 0)
                d = Application::RandomRange(0, 12);
            expected =
                std::to_string(quotient * d) + "÷" + std::to_string(d) + "=" + std::to_string(quotient);
        }
        EXPECT_EQ(q.name, expected);
    }
}

TEST_F(ShuXueJieDuanTest, OutoforderShufflesInPlaceAndNeverLeavesTheLastLast) {
    for (size_t n : {2u, 3u, 5u, 9u}) {
        std::set<std::vector<int>> orders;
        for (int i = 0; i < 2000; ++i) {
            std::vector<int> bag(n);
            // Each value equals its starting index, so a last value of n - 1 would mean that the
            // last element had stayed in place.
            std::iota(bag.begin(), bag.end(), 0);
            std::vector<int>& out = ShuXueJieDuan::Outoforder(bag);
            EXPECT_EQ(&out, &bag);
            EXPECT_NE(bag.back(), static_cast<int>(n) - 1);
            // The sorted copy must read 0 to n - 1 again: no element lost, none doubled.
            std::vector<int> sorted = bag;
            std::sort(sorted.begin(), sorted.end());
            for (size_t k = 0; k < n; ++k)
                EXPECT_EQ(sorted[k], static_cast<int>(k));
            orders.insert(bag);
        }
        // With two elements the swapped order is the one order that moves the last, so a bag of
        // two comes out the same each time.
        if (n == 2)
            EXPECT_EQ(orders, (std::set<std::vector<int>>{{1, 0}}));
        else
            EXPECT_GT(orders.size(), 1u);
    }
    std::vector<std::string> empty;
    EXPECT_TRUE(ShuXueJieDuan::Outoforder(empty).empty());
}

}  // namespace
