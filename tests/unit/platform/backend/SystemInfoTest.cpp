/*
 * Checks that SystemInfo reports plausible facts about the machine running the tests, and that
 * creating a drawing back end fills in the graphics fields.
 */
#include "platform/app/SystemInfo.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

TEST(SystemInfo, ReadsTheRealSystem) {
    // Values differ between machines, so most checks only ask for something positive or non-empty.
    const SystemInfo& info = SystemInfo::Get();
    EXPECT_GT(info.processorCount, 0);
    EXPECT_GT(info.systemMemorySize, 0);
    EXPECT_EQ(info.deviceType, "Desktop");
    EXPECT_FALSE(info.operatingSystem.empty());
    EXPECT_FALSE(info.processorType.empty());
    // Never the machine id itself: a hash of it, in hex.
    if (!info.deviceUniqueIdentifier.empty()) {
        EXPECT_EQ(info.deviceUniqueIdentifier.size(), 40u);
        EXPECT_EQ(info.deviceUniqueIdentifier.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

TEST(SystemInfo, TheDrawingBackEndAddsItsRenderer) {
    Runtime rt;
    // Constructing the back end is enough; no frame is stepped before the renderer's name is read.
    HeadlessBackend screen(rt);
    EXPECT_EQ(SystemInfo::Get().graphicsDeviceName, "software");
    EXPECT_EQ(SystemInfo::Get().graphicsMemorySize, 0);
}

}  // namespace
