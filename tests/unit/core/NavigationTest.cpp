/*
 * Checks how a move to a scene is passed on: Navigate asks the catalogue for the scene's path and
 * hands name and path to the registered navigator. Both callbacks are process-wide, so the fixture
 * installs a counting catalogue for each test and puts the app's own back afterwards.
 */
#include "core/Navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/AppWiring.h"
#include "platform/base/Log.h"

namespace {

class NavigationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Navigation::SetCatalogue([this](const std::string& scene) {
            ++lookups;
            return "Assets/" + scene + ".scene.json";
        });
        // Drops lines left by earlier tests, since two tests here check exactly what was logged.
        platform::Log::TakeRecent();
    }
    void TearDown() override {
        Navigation::SetNavigator(nullptr);
        AppWiring::Connect();  // the app's catalogue again
    }
    void Record() {
        Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
            moves.emplace_back(package, path);
        });
    }

    int lookups = 0;
    std::vector<std::pair<std::string, std::string>> moves;
};

TEST_F(NavigationTest, TheNavigatorGetsTheSceneAndItsPathFromTheCatalogue) {
    Record();
    Navigation::Navigate("HomePage");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0], (std::pair<std::string, std::string>{"HomePage", "Assets/HomePage.scene.json"}));
    EXPECT_EQ(lookups, 1);
}

TEST_F(NavigationTest, WithoutANavigatorTheMoveIsSkippedBeforeTheCatalogueIsAsked) {
    Navigation::Navigate("HomePage");
    // Zero lookups show that the navigator is checked first; no navigator is a normal state and
    // logs nothing.
    EXPECT_EQ(lookups, 0);
    EXPECT_TRUE(platform::Log::TakeRecent().empty());
}

TEST_F(NavigationTest, WithoutACatalogueNothingMovesAndTheFaultIsLogged) {
    // A navigator is present, so the missing catalogue is the only reason left for the move to
    // fail.
    Record();
    Navigation::SetCatalogue(nullptr);
    Navigation::Navigate("HomePage");
    EXPECT_TRUE(moves.empty());
    auto lines = platform::Log::TakeRecent();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, platform::LogLevel::Error);
}

TEST_F(NavigationTest, ANavigatorMayUnregisterItselfWhileItMoves) {
    Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
        // Clears the registration while this very function is running, and the next statement
        // still uses its captured pointer. Navigate therefore has to keep the function alive until
        // it returns.
        Navigation::SetNavigator(nullptr);
        moves.emplace_back(package, path);
    });
    Navigation::Navigate("LoginRegister");
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_FALSE(Navigation::HasNavigator());
}

}  // namespace
