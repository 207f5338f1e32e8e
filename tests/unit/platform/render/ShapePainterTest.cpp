#include "platform/render/ShapePainter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace platform;

namespace {

// A disc's rows are sampled only near the edge: every pixel must still get exactly its sampled coverage,
// or the corners of every rounded shape would change.
TEST(ShapePainter, ARowOfADiscHasTheSampledCoverageOfEveryPixel) {
    for (int radius : {1, 2, 3, 7, 16, 17, 36, 44, 60, 120, 150, 407, 812}) {
        std::vector<float> row(2 * static_cast<size_t>(radius));
        int mismatches = 0, sampledOnly = 0;
        for (int y = 0; y < 2 * radius; ++y) {
            ShapePainter::CoverageRow(y, radius, row.data());
            for (int x = 0; x < 2 * radius; ++x) {
                float sampled = ShapePainter::DiscCoverage(x, y, radius);
                if (row[x] != sampled) ++mismatches;
                if (sampled > 0 && sampled < 1) ++sampledOnly;
            }
        }
        EXPECT_EQ(mismatches, 0) << "radius " << radius;
        EXPECT_GT(sampledOnly, 0) << "radius " << radius << " has an edge";
    }
}

}  // namespace
