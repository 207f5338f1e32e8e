/*
 * Drives the session store through login, restart and logout, and checks the three places a
 * session shows: the GameStatic globals, the preference record and the page moves. A login body
 * goes in through Init, which fills the globals, seals a record into PlayerPrefs and navigates
 * home; IsMyUserInfoGameStatic reads that record back, and DeleteMyUserInfoGameStatic removes it
 * and navigates to the login page. Globals, preferences, key file, navigator and log are
 * process-wide, so the fixture resets them around each test. The log is drained before a check so
 * that only newer lines are judged.
 */
#include "account/LoginDataManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "platform/app/SecureStore.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Must equal the key the manager itself uses, because the tests plant and read the record behind
// its back.
const char* const kKey = "MyUserInfoGameStatic";
// uid is a JSON number here, while the globals and the stored record hold it as the string "1001";
// the tests rely on that conversion.
const char* const kLoginBody =
    R"({"code": 200, "msg": "登录成功", "data": {"token": "tok-secret-42", "uid": 1001, "phone": "13800000000",
        "name": "", "gender": 1, "age": 6, "headImg": null, "nickName": "小明", "vipEndTime": ""}})";

// Gives each test its own key file, a recording navigator and logged-out globals. Without these
// resets a session from one test would be restored in the next.
class LoginDataManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder; the
        // removal below clears what an earlier process with the same id left.
        dir = fs::temp_directory_path() / ("tervane-session-" + std::to_string(getpid()));
        fs::remove_all(dir);
        SecureStore::SetKeyFile(dir / "session.key");
        PlayerPrefs::SetStore(nullptr);
        GameStatic::IsLogin = false;
        GameStatic::User_token.reset();
        GameStatic::User_uid.reset();
        GameStatic::User_phone.reset();
        // The callback captures this fixture, so TearDown has to unset it before the fixture is
        // destroyed; a later navigation would otherwise write into a dead vector.
        Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
            moves.emplace_back(package, path);
        });
        Log::TakeRecent();
    }
    void TearDown() override {
        Navigation::SetNavigator(nullptr);
        PlayerPrefs::SetStore(nullptr);
        SecureStore::SetKeyFile({});
        fs::remove_all(dir);
    }
    using Move = std::pair<std::string, std::string>;
    // Asks MainDataManager for the path, so the expected moves follow the scene table instead of
    // repeating it.
    static Move To(const std::string& scene) {
        return {scene, MainDataManager::GetInstance().GetScenePath(scene)};
    }
    // True when no log line since the last call shows `secret`.
    static bool LogsFreeOf(const std::string& secret) {
        // TakeRecent empties the log even when the search stops early, so a second call sees only
        // lines written after this one.
        for (auto& line : Log::TakeRecent())
            if (line.text.find(secret) != std::string::npos) return false;
        return true;
    }

    // Members are built in this order and destroyed in reverse, so the runtime exists before the
    // session manager and outlives it.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    LoginDataManager sessions;
    fs::path dir;
    std::vector<Move> moves;
};

TEST_F(LoginDataManagerTest, FirstStartHasNoSession) {
    EXPECT_FALSE(sessions.IsMyUserInfoGameStatic());
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_FALSE(GameStatic::User_token);
    EXPECT_TRUE(moves.empty());
}

TEST_F(LoginDataManagerTest, LoginStoresASealedRecordAndMovesToTheHomePage) {
    // Differs from the phone in the answer on purpose: the global must keep this number while the
    // sealed record takes 13800000000 from the answer.
    GameStatic::User_phone = "13900000000";
    sessions.Init(kLoginBody);

    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_uid, "1001");
    EXPECT_EQ(GameStatic::User_token, "tok-secret-42");
    EXPECT_EQ(GameStatic::User_phone, "13900000000");  // reloaded from the record by the home page later
    EXPECT_EQ(moves, (std::vector<Move>{To("HomePage")}));

    std::string stored = PlayerPrefs::GetString(kKey);
    EXPECT_TRUE(SecureStore::IsProtected(stored));
    EXPECT_EQ(stored.find("tok-secret-42"), std::string::npos);
    EXPECT_EQ(stored.find("13800000000"), std::string::npos);
    // Comparing the whole text pins the field names, their order and the uid as a string. A change
    // to any of them affects records already stored on devices.
    EXPECT_EQ(SecureStore::Unprotect(stored),
              R"({"Uid":"1001","Token":"tok-secret-42","Phone":"13800000000"})");
    EXPECT_TRUE(LogsFreeOf("tok-secret-42"));
}

TEST_F(LoginDataManagerTest, StoredSessionIsRestoredAtTheNextStart) {
    sessions.Init(kLoginBody);
    // Clearing the globals stands for a restart; the preferences and the key file stay. The phone
    // needs no reset, because Init leaves it unset, so the number expected below can only come
    // from the record.
    GameStatic::IsLogin = false;
    GameStatic::User_token.reset();
    GameStatic::User_uid.reset();

    EXPECT_TRUE(sessions.IsMyUserInfoGameStatic());
    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_uid, "1001");
    EXPECT_EQ(GameStatic::User_token, "tok-secret-42");
    EXPECT_EQ(GameStatic::User_phone, "13800000000");
    EXPECT_TRUE(LogsFreeOf("tok-secret-42"));
}

TEST_F(LoginDataManagerTest, PlainRecordOfAnOlderVersionIsReadAndSealed) {
    const std::string plain = R"({"Uid":"7","Token":"old-token","Phone":"13700000000"})";
    PlayerPrefs::SetString(kKey, plain);
    EXPECT_TRUE(sessions.IsMyUserInfoGameStatic());
    EXPECT_EQ(GameStatic::User_token, "old-token");
    EXPECT_EQ(GameStatic::User_phone, "13700000000");
    // Reading a plain record also replaces it with a sealed one, whose content must be the same
    // text byte for byte.
    std::string stored = PlayerPrefs::GetString(kKey);
    EXPECT_TRUE(SecureStore::IsProtected(stored));
    EXPECT_EQ(SecureStore::Unprotect(stored), plain);
}

TEST_F(LoginDataManagerTest, UnreadableRecordCountsAsNoSessionAndIsNotLogged) {
    sessions.Init(kLoginBody);
    std::string sealed = PlayerPrefs::GetString(kKey);
    std::string tampered = sealed;
    // Swaps the middle character for A, or for B if it already is A, so the record is certain to
    // change while keeping its length.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
    // Covers a damaged seal, text that is no JSON, JSON broken off early, a Uid of the wrong type
    // with no Phone, and records without a usable token.
    const std::vector<std::string> records{tampered,
                                           "garbage-secret",
                                           "{not json secret",
                                           R"({"Uid": 7, "Token": "secret"})",
                                           R"({"Uid":"7","Token":"","Phone":""})",
                                           ""};
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        GameStatic::IsLogin = false;
        GameStatic::User_token.reset();
        PlayerPrefs::SetString(kKey, record);
        // An unrelated preference that must survive, which rules out handling a bad record by
        // wiping all preferences.
        PlayerPrefs::SetInt("MyUserStatement", 1);
        Log::TakeRecent();

        EXPECT_FALSE(sessions.IsMyUserInfoGameStatic());
        EXPECT_FALSE(GameStatic::IsLogin);
        EXPECT_FALSE(GameStatic::User_token);
        EXPECT_EQ(PlayerPrefs::GetInt("MyUserStatement"), 1);
        bool errorLogged = false;
        // The rejected text may contain the word searched for, so an error message that quotes the
        // record fails here. An error must still be logged.
        for (auto& line : Log::TakeRecent()) {
            errorLogged |= line.level == LogLevel::Error;
            EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
        }
        EXPECT_TRUE(errorLogged);
    }
}

TEST_F(LoginDataManagerTest, RecordSealedUnderAnotherKeyCountsAsNoSession) {
    sessions.Init(kLoginBody);
    // The record stays as it was, but the key now comes from another file, so it can no longer be
    // opened.
    SecureStore::SetKeyFile(dir / "other.key");
    EXPECT_FALSE(sessions.IsMyUserInfoGameStatic());
}

TEST_F(LoginDataManagerTest, DeleteEndsTheSessionAndMovesToTheLoginPageEachTime) {
    sessions.Init(kLoginBody);
    moves.clear();
    sessions.DeleteMyUserInfoGameStatic();
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    // Logout leaves the token in memory, so code must ask IsLogin, not the token's presence,
    // whether there is a session.
    EXPECT_EQ(GameStatic::User_token, "tok-secret-42");  // unused while logged out
    // With no record left, the second call must still navigate, which is why two moves are
    // expected.
    sessions.DeleteMyUserInfoGameStatic();
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_EQ(moves, (std::vector<Move>{To("LoginRegister"), To("LoginRegister")}));
    EXPECT_FALSE(sessions.IsMyUserInfoGameStatic());
}

TEST_F(LoginDataManagerTest, WithoutAKeyTheSessionLastsThisRunAndNothingIsStored) {
    // A previous user's record. If Init merely skipped storing when it cannot seal, this one would
    // remain and the next start would log in the wrong user.
    PlayerPrefs::SetString(kKey, R"({"Uid":"7","Token":"previous-user","Phone":""})");
    SecureStore::SetKeyFile({});
    sessions.Init(kLoginBody);
    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_token, "tok-secret-42");
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_EQ(moves, (std::vector<Move>{To("HomePage")}));
    EXPECT_TRUE(LogsFreeOf("tok-secret-42"));
}

TEST_F(LoginDataManagerTest, BodyThatIsNotJsonStartsNoSession) {
    sessions.Init("<html>502</html>");
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
    EXPECT_TRUE(moves.empty());
}

TEST_F(LoginDataManagerTest, SuccessAnswerWithoutATokenIsRefused) {
    // The token is missing, empty or null, or the whole data object is null. The code is 200 each
    // time, so success cannot be judged by the code alone.
    for (const char* body :
         {R"({"code": 200, "msg": "登录成功", "data": {"uid": 1001, "phone": "13800000000"}})",
          R"({"code": 200, "msg": "登录成功", "data": {"token": "", "uid": 1001}})",
          R"({"code": 200, "msg": "登录成功", "data": {"token": null, "uid": 1001}})",
          R"({"code": 200, "msg": "登录成功", "data": null})"}) {
        SCOPED_TRACE(body);
        // Drops older toasts, so the comparison below proves exactly one per refused answer.
        CommonTools::TakeToasts();
        sessions.Init(body);
        EXPECT_FALSE(GameStatic::IsLogin);
        EXPECT_FALSE(GameStatic::User_token);
        EXPECT_FALSE(PlayerPrefs::HasKey(kKey));
        EXPECT_TRUE(moves.empty());
        EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{"登录失败，请稍后重试"});
    }
}

TEST_F(LoginDataManagerTest, WithoutANavigatorTheStateChangesButNothingMoves) {
    // Init and delete must both cope with having no navigator: the login state still changes and
    // the move is dropped.
    Navigation::SetNavigator(nullptr);
    sessions.Init(kLoginBody);
    EXPECT_TRUE(GameStatic::IsLogin);
    sessions.DeleteMyUserInfoGameStatic();
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_TRUE(moves.empty());
}

}  // namespace
