// The generated acuity charts: every kind has enough square pictures, and the grid optotypes have strokes
// and gaps of one fifth of the side, measured on the pictures as drawn.
#include "AcuityCharts.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using charts::Picture;

// Runs of dark (true) and light pixels along a line, as (dark, length).
using Runs = std::vector<std::pair<bool, int>>;

Runs Along(const Picture& p, bool vertical, int at) {
    Runs runs;
    for (int i = 0; i < p.size; ++i) {
        bool dark = (vertical ? p.At(at, i) : p.At(i, at)) < 128;
        if (runs.empty() || runs.back().first != dark) runs.push_back({dark, 0});
        ++runs.back().second;
    }
    return runs;
}

// The runs match the expected lengths (in fifths of the side) to within one pixel.
void ExpectRuns(const Runs& runs, bool firstDark, std::vector<double> fifths, int size) {
    ASSERT_EQ(runs.size(), fifths.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].first, i % 2 == 0 ? firstDark : !firstDark) << "run " << i;
        EXPECT_NEAR(runs[i].second, fifths[i] * size / 5.0, 1.0) << "run " << i;
    }
}

TEST(AcuityCharts, EveryKindHasSquareBlackOnWhitePicturesThatFillTheSquare) {
    ASSERT_EQ(charts::KindNames(), (std::vector<std::string>{"standard", "graph", "fruits", "alphanumeric",
                                                             "ctable", "concavetable"}));
    std::set<std::string> names;
    for (int kind = 0; kind < 6; ++kind) {
        SCOPED_TRACE(charts::KindNames()[kind]);
        auto pictures = charts::DrawKind(kind, 250);
        EXPECT_GE(pictures.size(), 7u);
        for (const Picture& p : pictures) {
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(names.insert(p.name).second);
            ASSERT_EQ(p.size, 250);
            ASSERT_EQ(p.grey.size(), 250u * 250u);
            // White paper, a black optotype whose ink reaches two opposite edges: its larger extent is the
            // side (a pointed tip may only graze the edge pixels).
            int dark = 0;
            bool left = false, right = false, top = false, bottom = false;
            for (int y = 0; y < p.size; ++y)
                for (int x = 0; x < p.size; ++x) {
                    if (p.At(x, y) < 128) ++dark;
                    if (p.At(x, y) > 200) continue;
                    left |= x == 0;
                    right |= x == p.size - 1;
                    top |= y == 0;
                    bottom |= y == p.size - 1;
                }
            EXPECT_GT(dark, p.size * p.size / 10);
            EXPECT_LT(dark, p.size * p.size * 9 / 10);
            EXPECT_TRUE((left && right) || (top && bottom));
        }
    }
}

TEST(AcuityCharts, TumblingEHasStrokesAndGapsOfOneFifth) {
    auto pictures = charts::DrawKind(0);
    const int s = charts::kPictureSize;
    // Facing right: three bars and two gaps down any line through the bars, a solid spine on the left.
    const Picture& right = pictures[0];
    ExpectRuns(Along(right, true, s * 9 / 10), true, {1, 1, 1, 1, 1}, s);
    ExpectRuns(Along(right, true, s / 10), true, {5}, s);
    ExpectRuns(Along(right, false, s * 3 / 10), true, {1, 4}, s);
    // Turned clockwise: facing down, the spine on top.
    const Picture& down = pictures[1];
    ExpectRuns(Along(down, false, s / 10), true, {5}, s);
    ExpectRuns(Along(down, false, s * 9 / 10), true, {1, 1, 1, 1, 1}, s);
    // Facing left and up.
    ExpectRuns(Along(pictures[2], true, s * 9 / 10), true, {5}, s);
    ExpectRuns(Along(pictures[3], false, s * 9 / 10), true, {5}, s);
}

TEST(AcuityCharts, LandoltCHasAStrokeAndAGapOfOneFifth) {
    auto pictures = charts::DrawKind(4);
    const int s = charts::kPictureSize;
    const int centre = s / 2;
    // Gap to the right: the ring is one fifth thick across the top and bottom and on the left; the gap is
    // one fifth wide where it cuts the ring, two fifths right of the centre.
    const Picture& right = pictures[0];
    ExpectRuns(Along(right, true, centre), true, {1, 3, 1}, s);
    ExpectRuns(Along(right, false, centre), true, {1, 4}, s);
    Runs cut = Along(right, true, centre + s * 2 / 5);
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_FALSE(cut[2].first);
    EXPECT_NEAR(cut[2].second, s / 5.0, 1.0);
    // Gap upwards (90 degrees): the centre column opens at the top.
    const Picture& up = pictures[2];
    ExpectRuns(Along(up, true, centre), false, {4, 1}, s);
    ExpectRuns(Along(up, false, centre), true, {1, 3, 1}, s);
    Runs upCut = Along(up, false, centre - s * 2 / 5);
    ASSERT_EQ(upCut.size(), 5u);
    EXPECT_NEAR(upCut[2].second, s / 5.0, 1.0);
}

TEST(AcuityCharts, ConcaveOptotypeOpensByOneStroke) {
    auto pictures = charts::DrawKind(5);
    const int s = charts::kPictureSize;
    ExpectRuns(Along(pictures[0], false, s / 10), true, {2, 1, 2}, s);      // open at the top
    ExpectRuns(Along(pictures[0], false, s / 2), true, {1, 3, 1}, s);       // one stroke each side
    ExpectRuns(Along(pictures[1], true, s * 9 / 10), true, {2, 1, 2}, s);   // open on the right
    ExpectRuns(Along(pictures[2], false, s * 9 / 10), true, {2, 1, 2}, s);  // open at the bottom
    ExpectRuns(Along(pictures[3], true, s / 10), true, {2, 1, 2}, s);       // open on the left
}

}  // namespace
