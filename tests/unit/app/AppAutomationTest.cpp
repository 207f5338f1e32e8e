/*
 * Sends the automation driver JSON command lines and checks how the navigate command answers and
 * where it moves the app. A recording navigator takes the place of a real scene change, so each
 * move shows up as a package and path pair. The commands are registered on a driver built over a
 * runtime of the test's own, while the navigator is shared state that has to be cleared
 * afterwards.
 */
#include "app/AppAutomation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Navigation.h"
#include "platform/automation/AutomationDriver.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"

using namespace platform;

namespace {

class AppAutomationTest : public ::testing::Test {
  protected:
    void SetUp() override { AppAutomation::Register(driver); }
    // The navigator captures a vector local to the test body, so it must not outlive the test,
    // even when an ASSERT returns early.
    void TearDown() override { Navigation::SetNavigator({}); }
    Json Do(const std::string& line) { return driver.Handle(line); }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    AutomationDriver driver{rt};
};

TEST_F(AppAutomationTest, NavigateTakesTheButtonsRoadToAnyCatalogueScene) {
    std::vector<std::pair<std::string, std::string>> moves;
    Navigation::SetNavigator(
        [&](const std::string& package, const std::string& path) { moves.emplace_back(package, path); });
    auto a = Do(R"({"cmd":"navigate","scene":"PlaneWars"})");
    ASSERT_EQ(a["ok"], true) << a.dump();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "PlaneWars");
    EXPECT_EQ(moves[0].second, MainDataManager::GetInstance().GetScenePath("PlaneWars"));
    EXPECT_EQ(a["path"], moves[0].second);

    // An unknown scene, a missing one and a number in place of the name must each give an error
    // text.
    for (const char* line : {R"({"cmd":"navigate","scene":"NoSuchScene"})", R"({"cmd":"navigate"})",
                             R"({"cmd":"navigate","scene":7})"}) {
        auto r = Do(line);
        EXPECT_EQ(r["ok"], false) << line;
        EXPECT_TRUE(r["error"].is_string()) << line;
    }
    EXPECT_EQ(moves.size(), 1u) << "nothing moved on a refused command";

    Navigation::SetNavigator({});
    EXPECT_EQ(Do(R"({"cmd":"navigate","scene":"HomePage"})")["ok"], false) << "no update driver to move with";
}

}  // namespace
