// What the support archive of the diagnostics console holds, and what it leaves out.
#include "app/Diagnostics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/device/VersionOSManager.h"
#include "platform/app/Application.h"
#include "platform/base/Json.h"
#include "platform/diagnostics/SupportArchive.h"
#include "platform/io/Files.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class DiagnosticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-diagnostics-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data" / "Packages" / "HomePage");
        fs::create_directories(dir / "data" / "logs");
        // The data folders are process-wide, so the current ones are kept here before the switch
        // and put back in TearDown. The built-in assets folder is passed through unchanged; only
        // the data and config folders move to the temporary directory.
        builtin = Application::StreamingAssetsPath();
        persistent = Application::PersistentDataPath();
        config = Application::ConfigPath();
        Application::SetDataFolders(builtin, dir / "data", dir / "config");
        PlayerPrefs::SetStore(&store);
    }
    void TearDown() override {
        // The preferences point at the fixture's own in-memory store, so they must let go of it
        // before that member is destroyed.
        PlayerPrefs::SetStore(nullptr);
        Application::SetDataFolders(builtin, persistent, config);
        fs::remove_all(dir);
    }
    // Packs the support files into archive bytes and reads them back, so the tests see what a
    // reader of the archive would see rather than the list that went in. Files are keyed by name;
    // if a name came twice, the later one would win.
    std::map<std::string, std::string> Archive() {
        std::map<std::string, std::string> files;
        for (auto& f : SupportArchive::Read(SupportArchive::Bytes(Diagnostics::SupportFiles())))
            files[f.name] = f.bytes;
        return files;
    }

    fs::path dir, builtin, persistent, config;
    PrefsStore store{":memory:"};
};

TEST_F(DiagnosticsTest, TheArchiveHoldsLogsReportVersionsDisplayAndOnlyTheKeptPreferences) {
    const std::string phone = "13800138000";
    // The stored phone number is what a value is compared with: SomeNote has a harmless key and
    // can only be dropped because its text contains this number, while LastPhoneNumber already
    // gives itself away by its key.
    GameStatic::User_phone = phone;
    PlayerPrefs::SetString(GameConst::MyUserInfoGameStatic, "{\"sealed\":\"...\"}");
    PlayerPrefs::SetString(GameConst::MyUserInfoNickName, "小明");
    PlayerPrefs::SetInt(GameConst::MyUserAmblyopiaSelection, 1);
    PlayerPrefs::SetInt("TextLineSkinsDropdown", 2);
    PlayerPrefs::SetString("LastPhoneNumber", phone);
    PlayerPrefs::SetString("SomeNote", "call " + phone);
    ASSERT_EQ(Files::Write(dir / "data" / "Packages" / "HomePage" / "version.txt", "5"),
              Files::WriteResult::Written);
    ASSERT_EQ(Files::Write(dir / "data" / "logs" / "tervane.log", "a log line\n"),
              Files::WriteResult::Written);

    auto files = Archive();
    for (const char* name :
         {"logs/tervane.log", "device.json", "versions.json", "display.json", "prefs.json"})
        EXPECT_TRUE(files.count(name)) << name;
    EXPECT_EQ(files["logs/tervane.log"], "a log line\n");
    EXPECT_EQ(files["device.json"], VersionOSManager::GetInstance().GetVersionOSInfo())
        << "as the login sends it";
    Json versions = Json::parse(files["versions.json"]);
    EXPECT_EQ(versions["app"], Application::Version());
    // The 5 comes from the version.txt written above into the HomePage package folder.
    EXPECT_EQ(versions["packages"]["HomePage"]["version"], "5");
    EXPECT_TRUE(Json::parse(files["display.json"]).contains("width"));

    Json prefs = Json::parse(files["prefs.json"]);
    // Compares the whole object, so an extra key fails as surely as a lost one: of the six
    // preferences stored above, just these two integers may remain.
    EXPECT_EQ(prefs, (Json{{GameConst::MyUserAmblyopiaSelection, 1}, {"TextLineSkinsDropdown", 2}}))
        << "no session record, nickname, phone-named key or value that holds the phone number";
    for (auto& [name, bytes] : files) {
        // The console text and the log files are exempt from the search for the phone number; the
        // other files must not contain it anywhere in their bytes.
        if (name != "console.txt" && name.rfind("logs/", 0) != 0) {
            EXPECT_EQ(bytes.find(phone), std::string::npos) << name;
        }
    }
    // This static outlives the fixture, so later tests would otherwise start with a phone number
    // set.
    GameStatic::User_phone.reset();
}

// Judges keys by name alone, with no store or value involved. The literal private keys mix camel
// case and snake case, as in UserPhone and session_token.
TEST(DiagnosticsPreferences, PrivateKeysAreLeftOut) {
    struct Case {
        std::string key;
        bool kept;
    };
    const Case cases[] = {{GameConst::MyUserInfoGameStatic, false},
                          {GameConst::MyUserInfoNickName, false},
                          {"UserPhone", false},
                          {"session_token", false},
                          {"SavedPassword", false},
                          {"SmsCode", false},
                          {GameConst::MyUserAmblyopiaSelection, true},
                          {GameConst::MyUserStatement, true},
                          {"QH_HistoryData", true},
                          {"PlaneWarsOverBest", true}};
    for (const Case& c : cases)
        EXPECT_EQ(Diagnostics::KeepsPreference(c.key), c.kept) << c.key;
}

}  // namespace
