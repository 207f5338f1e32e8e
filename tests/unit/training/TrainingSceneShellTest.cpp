// The training-scene shell on its own: stored settings, the start flag, the two sound mappings on the one
// global volume, and leaving to the home page.
#include "training/TrainingSceneShell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "games/planewars/PlaneWars_GameManager.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

class TrainingSceneShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        AudioListener::SetVolume(1);
        Log::TakeRecent();
    }
    void TearDown() override {
        Navigation::SetNavigator({});
        PlayerPrefs::SetStore(nullptr);
        AudioListener::SetVolume(1);
        PlaneWars_GameManager::_IsMain = true;
    }
    static int Warnings(const std::string& text) {
        int n = 0;
        for (auto& line : Log::TakeRecent())
            n += line.level == LogLevel::Warning && line.text == text;
        return n;
    }

    // The scene catalogue is read from the built-in data.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    // A text game's shell: two keys, its own flag, a sound switch.
    bool textFlag = true;
    TrainingSceneShell textGame{{.scene = "TextSelect",
                                 .keys = {"TextSelectSkinsDropdown", "TextSelectDifficultyDropdown"},
                                 .startFlag = &textFlag,
                                 .sound = TrainingSceneShell::SoundToggle::SoundWhenOn}};
};

TEST_F(TrainingSceneShellTest, SettingsReadZeroUntilStoredAndEachKeyIsItsOwn) {
    EXPECT_EQ(textGame.Setting(0), 0);
    EXPECT_EQ(textGame.Setting(1), 0);
    EXPECT_EQ(PlaneWars_GameManager::Shell().Setting(0), 0);
    textGame.StoreSetting(1, 2);
    EXPECT_EQ(textGame.Setting(0), 0);
    EXPECT_EQ(textGame.Setting(1), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("TextSelectDifficultyDropdown", -1), 2);
    // An index past the keys reads 0 and stores nothing.
    textGame.StoreSetting(2, 5);
    EXPECT_EQ(textGame.Setting(2), 0);
}

TEST_F(TrainingSceneShellTest, OnlyAReloadWritesTheStartFlag) {
    EXPECT_FALSE(textGame.StartsAtOnce());
    textGame.StoreSetting(0, 1);
    EXPECT_FALSE(textGame.StartsAtOnce()) << "stored settings alone do not skip the start panel";
    // No package is set up here: the load is refused with a log line; the flag is written first.
    textGame.Reload(false);
    EXPECT_FALSE(textFlag);
    EXPECT_TRUE(textGame.StartsAtOnce());
    textGame.Reload();  // the text games' reload when their items run out keeps the flag
    EXPECT_TRUE(textGame.StartsAtOnce());
    textGame.Reload(true);
    EXPECT_FALSE(textGame.StartsAtOnce());

    TrainingSceneShell noFlag({.scene = "SharpnessTraining", .keys = {"SH_DropdownSkin"}});
    noFlag.Reload(false);
    EXPECT_FALSE(noFlag.StartsAtOnce());
}

TEST_F(TrainingSceneShellTest, TheTwoSoundMappingsAreOpposite) {
    struct Case {
        TrainingSceneShell::SoundToggle sound;
        bool on;
        float volume;
    };
    using S = TrainingSceneShell::SoundToggle;
    for (Case c : {Case{S::MuteWhenOn, true, 0}, Case{S::MuteWhenOn, false, 1}, Case{S::SoundWhenOn, true, 1},
                   Case{S::SoundWhenOn, false, 0}}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.sound)) + (c.on ? " on" : " off"));
        AudioListener::SetVolume(0.5f);
        TrainingSceneShell({.scene = "X", .sound = c.sound}).ApplySoundToggle(c.on);
        EXPECT_EQ(AudioListener::Volume(), c.volume);
    }
    AudioListener::SetVolume(0.5f);
    TrainingSceneShell({.scene = "X"}).ApplySoundToggle(true);
    EXPECT_EQ(AudioListener::Volume(), 0.5f) << "a game without a toggle leaves the volume alone";
}

// Muting in Plane Wars holds in a text game until that game's toggle changes, or the reload tool runs.
TEST_F(TrainingSceneShellTest, MutingInPlaneWarsIsCarriedIntoTheNextGame) {
    PlaneWars_GameManager planeWars;
    planeWars.TogleMusic(true);
    EXPECT_EQ(AudioListener::Volume(), 0);
    textGame.StoreSetting(0, 1);  // entering the text game and starting it changes nothing of the sound
    EXPECT_EQ(AudioListener::Volume(), 0);
    textGame.ApplySoundToggle(true);
    EXPECT_EQ(AudioListener::Volume(), 1);

    planeWars.TogleMusic(true);
    CommonTools::RelLoading();
    EXPECT_EQ(AudioListener::Volume(), 1);
}

TEST_F(TrainingSceneShellTest, LeavingLogsAndHandsTheHomePageToTheDriver) {
    std::vector<std::string> moves;
    Navigation::SetNavigator(
        [&](const std::string& package, const std::string& path) { moves.push_back(package + " " + path); });
    textGame.Leave();
    EXPECT_EQ(moves,
              std::vector<std::string>{"HomePage Assets/HotUpdateResources/Tervane/HomePage.scene.json"});
    EXPECT_EQ(Warnings("本次训练结束"), 1);

    moves.clear();
    TrainingSceneShell({.scene = "HyperopiaTest", .leaveLog = TrainingSceneShell::LeaveLog::Silent}).Leave();
    EXPECT_EQ(moves.size(), 1u);
    EXPECT_EQ(Warnings("本次训练结束"), 0);

    // Without the driver the player stays; only the line is written.
    Navigation::SetNavigator({});
    textGame.Leave();
    EXPECT_EQ(Warnings("本次训练结束"), 1);
}

}  // namespace
