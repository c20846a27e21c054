#include "Platform/Vision/VisionLibrary.hpp"

#include <gtest/gtest.h>

using namespace plumet;

// The module built beside the tests is found and offers every function; a
// second call gives the same table without loading anything again.
TEST(VisionLibrary, TheBuiltModuleLoadsWithEveryFunction) {
    const Vision::VisionTable &table = Vision::VisionLibrary::functions();
    EXPECT_EQ(table.version, Vision::VisionTable::currentVersion);
    EXPECT_EQ(table.size, sizeof(Vision::VisionTable));
    EXPECT_TRUE(table.saliency && table.foregroundMask && table.isAvailable && table.readLines &&
                table.boxConfidence && table.resize && table.blur);
    EXPECT_EQ(&Vision::VisionLibrary::functions(), &table);

    // A blur through the table: a flat plane stays flat.
    std::vector<float> plane(12 * 9, 0.25f), out(plane.size(), -1.0f);
    ASSERT_TRUE(table.blur(plane.data(), 12, 9, 3.0, out.data()));
    for (float v : out)
        EXPECT_NEAR(v, 0.25f, 1e-6f);
}
