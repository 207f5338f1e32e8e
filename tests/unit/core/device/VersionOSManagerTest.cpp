/*
 * Checks the device report of VersionOSManager in its two forms: JSON, with one labelled text
 * under each key, and plain text, with one line per fact. The fixture replaces the process-wide
 * SystemInfo and screen size with a fixed device and puts both back afterwards. ExpectedFacts is
 * the table behind both form tests: the JSON test walks it in order, the text test looks its
 * entries up by key and arranges them anew. The last test compares the shared instance, which
 * holds on to its report, with a new object that reads the current values.
 */
#include "core/device/VersionOSManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/app/Application.h"
#include "platform/app/SystemInfo.h"
#include "platform/display/Screen.h"
#include "platform/reflect/JsonUtility.h"

using namespace platform;

namespace {

class VersionOSManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The copy has to be taken before the reference below is written through, because that
        // reference is the live record; TearDown could not restore it otherwise.
        saved = SystemInfo::Get();
        SystemInfo& info = SystemInfo::Get();
        // Resets the whole record first, so a field not set below holds its default and not a
        // value of the machine running the test.
        info = SystemInfo{};
        info.deviceModel = "Pad 5";
        info.deviceName = "";  // not given by the system
        info.deviceType = "Handheld";
        info.systemMemorySize = 5734;
        info.operatingSystem = "Android OS 12 / API-31";
        info.deviceUniqueIdentifier = "a1b2";
        info.processorType = "ARM64 FP ASIMD AES";
        info.processorCount = 8;
        info.processorFrequency = 2840;
        // A zero is still a fact: the report must show it as "显卡ID:0" and not leave the entry out.
        info.graphicsDeviceID = 0;
        info.graphicsDeviceName = "Adreno (TM) 650";
        info.graphicsMemorySize = 2048;
        info.graphicsDeviceType = "OpenGLES3";
        info.graphicsDeviceVendor = "Qualcomm";
        info.graphicsDeviceVendorID = 20803;
        info.graphicsDeviceVersion = "OpenGL ES 3.2";
        info.graphicsMultiThreaded = true;
        info.supportedRenderTargetCount = 8;
        Screen::SetCurrentSize(1600, 2560, true);
    }
    void TearDown() override {
        SystemInfo::Get() = saved;
        Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
    }
    SystemInfo saved;
};

// Field, key and text of every fact, in the record's declaration order.
struct Fact {
    const char* key;
    std::string text;
};

// Version and product name are read from Application because the fixture does not set them.
// Numbers appear as plain decimals and the bool as "True" with a capital letter.
std::vector<Fact> ExpectedFacts() {
    return {
        {"version", "软件版本号:" + Application::Version()},
        {"platform", "获取平台:Android"},
        {"productName", "软件名称:" + Application::ProductName()},
        {"deviceModel", "设备模型:Pad 5"},
        {"deviceName", "设备名称:"},
        {"deviceType", "设备类型:Handheld"},
        {"systemMemorySize", "系统内存（M）:5734"},
        {"operatingSystem", "操作系统:Android OS 12 / API-31"},
        {"deviceUniqueIdentifier", "设备唯一标识符:a1b2"},
        {"processorType", "CPU类型:ARM64 FP ASIMD AES"},
        {"processorCount", "CPU处理核数:8"},
        {"processorFrequency", "CPU处理器的频率:2840"},
        {"graphicsDeviceID", "显卡ID:0"},
        {"graphicsDeviceName", "显卡名称:Adreno (TM) 650"},
        {"graphicsMemorySize", "显存（M）:2048"},
        {"graphicsDeviceType", "显卡类型:OpenGLES3"},
        {"graphicsDeviceVendor", "显卡供应商:Qualcomm"},
        {"graphicsDeviceVendorID", "显卡供应唯一ID:20803"},
        {"graphicsDeviceVersion", "显卡版本号:OpenGL ES 3.2"},
        {"graphicsMultiThreaded", "显卡是否支持多线程渲染:True"},
        {"supportedRenderTargetCount", "支持的渲染目标数量:8"},
        {"Screen", "显卡分辨率:1600*2560"},
    };
}

TEST_F(VersionOSManagerTest, JsonHasEveryFactUnderItsKeyInDeclarationOrder) {
    VersionOSManager report;
    // Comparing by position needs Parse to keep the keys in document order; a sorted object would
    // put "Screen" first, since capitals sort before small letters.
    auto json = JsonUtility::Parse(report.GetVersionOSInfo());
    ASSERT_TRUE(json && json->is_object());
    auto facts = ExpectedFacts();
    // Has to stop the test on a mismatch: the loop below indexes facts with no bounds check of its
    // own.
    ASSERT_EQ(json->size(), facts.size());
    size_t i = 0;
    for (auto& [key, value] : json->items()) {
        EXPECT_EQ(key, facts[i].key) << "key #" << i + 1;
        EXPECT_EQ(value, facts[i].text) << key;
        ++i;
    }
    EXPECT_EQ(report.Config().Screen, "显卡分辨率:1600*2560");
    // This getter returns the bare version, without the label that the "version" fact carries.
    EXPECT_EQ(report.GetCurrentVersionNumber(), Application::Version());
}

TEST_F(VersionOSManagerTest, TextReportHasOneLinePerFactInReadingOrder) {
    VersionOSManager report;
    std::map<std::string, std::string> byKey;
    for (auto& f : ExpectedFacts())
        byKey[f.key] = f.text;
    std::string expected;
    for (const char* key : {"productName",
                            "platform",
                            "version",
                            "operatingSystem",
                            "Screen",
                            "deviceModel",
                            "deviceName",
                            "deviceType",
                            "systemMemorySize",
                            "deviceUniqueIdentifier",
                            "processorType",
                            "processorCount",
                            "processorFrequency",
                            "graphicsDeviceID",
                            "graphicsDeviceName",
                            "graphicsMemorySize",
                            "graphicsDeviceType",
                            "graphicsDeviceVendor",
                            "graphicsDeviceVendorID",
                            "graphicsDeviceVersion",
                            "graphicsMultiThreaded",
                            "supportedRenderTargetCount"})
        expected += byKey.at(key) + "\n";
    // The last fact ends in a newline too. A key misspelt in the list above makes at() throw, so
    // it can't silently drop a line.
    EXPECT_EQ(report.VersionStart(), expected);
}

TEST_F(VersionOSManagerTest, ReportIsCollectedOnceAndKeepsTheFirstScreenSize) {
    VersionOSManager& first = VersionOSManager::GetInstance();
    // The instance is compared with its own earlier text and not with ExpectedFacts, so the test
    // holds even if something else in the process created it first.
    std::string json = first.GetVersionOSInfo();
    Screen::SetCurrentSize(800, 600, false);
    SystemInfo::Get().graphicsMultiThreaded = false;
    EXPECT_EQ(&VersionOSManager::GetInstance(), &first);
    EXPECT_EQ(VersionOSManager::GetInstance().GetVersionOSInfo(), json);

    // A new object picks up both changes, which proves that they reached the sources and that the
    // shared report stayed the same because it was kept.
    VersionOSManager later;
    EXPECT_EQ(later.Config().graphicsMultiThreaded, "显卡是否支持多线程渲染:False");
    EXPECT_EQ(later.Config().Screen, "显卡分辨率:800*600");
}

}  // namespace
