// Every unit test starts with the app-wide state a fresh start of the app has. ctest gives each test a
// process of its own; the shuffled one-process run does not, and state one test leaves behind (the
// training time carried from scene to scene, above all) would otherwise reach the next: five minutes of
// simulated play in one test raise the training-time reminder over another test's game.
#include <gtest/gtest.h>

#include "core/GameStatic.h"

namespace {

class FreshAppState : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        GameStatic::IsLogin = false;
        GameStatic::TrainTime = 0;
        GameStatic::MainPackageName = "HomePage";
        GameStatic::User_token.reset();
        GameStatic::User_uid.reset();
        GameStatic::User_phone.reset();
        GameStatic::UpdateMode = UpdateMode::OfflinePlayMode;
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshAppState);
    return true;
}();

}  // namespace
