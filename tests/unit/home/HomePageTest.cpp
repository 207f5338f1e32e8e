// The home page loaded from its scene file against a loopback API: the first-choice panel, the daily
// pop-up across days, the contact button on the desktop, the training tab, the warm tip across scenes and
// the user tab's nickname, head picture and session end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "home/GameTip.h"
#include "home/HomeImageProducts.h"
#include "home/HomePage.h"
#include "home/HomePageControl.h"
#include "home/HomeTrain.h"
#include "home/HomeUser.h"
#include "home/HomeVideoPlayer.h"
#include "net/HTTPWebRequest.h"
#include "platform/app/Application.h"
#include "platform/app/SecureStore.h"
#include "platform/assets/PictureSize.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/web/WebRequestSystem.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// Runs the home page against an HTTP server inside the test process, stepping frames by hand and
// checking objects, toasts, preferences and received requests. SetUp points the hosts at that
// server before Load brings the scene in; tests then press and type by object path and use
// StepUntil where an answer has to come back. Clock, navigator, preferences and login state are
// global and the server is one static object, so SetUp and TearDown reset them around each test.
// The last test reads scene files as plain JSON and needs no runtime.
constexpr const char* kOk = R"({"code":200,"msg":"成功"})";

// Builds a moment at ten in the morning local time, well away from midnight, so that the calendar
// date is the one asked for. The tm fields count years from 1900 and months from 0: March 2026
// becomes 126 and 2.
std::chrono::system_clock::time_point Day(int year, int month, int day) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 10;
    // A negative value lets mktime work out whether daylight saving applies on that date; a fixed
    // 0 or 1 could shift the hour.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

class HomePageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Starts from the defaults and replaces only the API and resource addresses, so the other
        // hosts keep their usual values.
        HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
        hosts.FormalUrl = server.Url("/app");
        hosts.ResourceUrl = server.Url("/res");
        HttpsConfig::Use(hosts);
        server.Reset();
        // The process id keeps test processes that run side by side out of each other's directory.
        // The removal that follows clears anything left under the same id.
        dir = std::filesystem::temp_directory_path() / ("tervane-home-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        SecureStore::SetKeyFile(dir / "session.key");
        PlayerPrefs::SetStore(nullptr);
        GameStatic::IsLogin = false;
        GameStatic::User_phone.reset();
        GameStatic::TrainTime = 0;
        // With this date yesterday is 28 February, key 20260228, so the pop-up test also crosses
        // the end of a month.
        SetToday(Day(2026, 3, 1));
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
        // Several tests compare the whole list of toasts, so any left from before must be dropped
        // first.
        CommonTools::TakeToasts();
        rt.AddService(web);
        // The component is handed a plain pointer to web, which therefore has to stay alive as
        // long as the objects of the runtime.
        GameObject::Create("HTTPWebRequest")->AddComponent<HTTPWebRequest>()->SetWebRequestSystem(&web);
    }
    void TearDown() override {
        HttpsConfig::Use(HttpsConfig::Defaults());
        // The navigator holds a pointer to this fixture and must not outlive it.
        Navigation::SetNavigator({});
        Application::SetClock(nullptr);
        PlayerPrefs::SetStore(nullptr);
        // The key path is withdrawn before the directory it lies in is deleted below.
        SecureStore::SetKeyFile({});
        GameStatic::User_phone.reset();
        GameStatic::TrainTime = 0;
        std::filesystem::remove_all(dir);
        // Lets go of requests a test left on hold, since the next test uses the same server.
        server.Release();
    }
    // The lambda keeps its own copy of t, so the date stands still however many frames are stepped
    // and changes only with the next call.
    void SetToday(std::chrono::system_clock::time_point t) {
        Application::SetClock([t] { return t; });
    }

    // The published package: the carousel's banners are pictures of the package.
    void Load() {
        // Calling Load again in the same test stands for another visit: the preferences stay while
        // the scene is brought in anew.
        ASSERT_NE(published.Load(rt, "HomePage"), nullptr);
        rt.Step(1.0f / 60);
    }
    GameObject* Object(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Gives null both when the object is missing, which Object records as a failure, and when it
    // lacks the component, which is left to the caller to check.
    template <class T>
    T* Get(const std::string& path) {
        GameObject* o = Object(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
    void Press(const std::string& path) {
        auto* b = Get<Button>(path);
        ASSERT_NE(b, nullptr) << path;
        b->Press();
    }
    void Switch(const std::string& path, bool on) {
        auto* t = Get<Toggle>(path);
        ASSERT_NE(t, nullptr) << path;
        t->SetIsOn(on);
    }
    void Type(const std::string& path, const std::string& text) {
        // A missing object is already recorded as a failure by Object, so here it only has to be
        // skipped.
        if (auto* f = Get<InputField>(path)) f->SetTextFromUser(text);
    }
    bool Active(const std::string& path) {
        GameObject* o = Object(path);
        // Looks at the whole hierarchy, so an object under a hidden page counts as inactive even
        // if it is switched on itself.
        return o && o->activeInHierarchy();
    }
    std::string Shown(const std::string& path) {
        auto* t = Get<Text>(path);
        return t ? t->text : std::string();
    }
    // Returns whether the condition came true, so callers have to assert on the result; running
    // out of time is not a failure by itself.
    bool StepUntil(const std::function<bool()>& done) { return ::test::StepUntil(rt, done); }
    void Step(float seconds) {
        // Adding up float steps can end a frame early or late, so tests that check a time limit
        // keep some distance from it, such as 0.9 s and 1.1 s around one second.
        for (float t = 0; t < seconds; t += 1.0f / 60)
            rt.Step(1.0f / 60);
    }

    // The label uploads among the requests: the server is shared, and a tutorial picture asked for by the
    // scene may arrive too.
    std::vector<::test::LoopbackHttpServer::Received> LabelRequests() {
        std::vector<::test::LoopbackHttpServer::Received> out;
        for (auto& r : server.Requests())
            if (r.path == "/app/user_vision_labels") out.push_back(r);
        return out;
    }
    static ::test::LoopbackHttpServer& SharedServer() {
        // Created on first use and kept until the process ends, so requests and prepared answers
        // would carry over if SetUp did not reset it.
        static ::test::LoopbackHttpServer server;
        return server;
    }
    ::test::LoopbackHttpServer& server = SharedServer();
    // Declared before rt, which receives it as a service, so that it is destroyed after the
    // runtime.
    WebRequestSystem web;
    gamestest::PublishedScene published;
    Runtime rt{TERVANE_TEST_DATA_DIR};
    std::filesystem::path dir;
    // Package names in the order the page asked for them.
    std::vector<std::string> moves;
};

const std::string kFirst = "Canvas/FirstChoice/Body/";

TEST_F(HomePageTest, FirstChoiceSendsTheLabelsInTheOrderSwitchedOnAndHidesOnceUploaded) {
    server.Answer("/app/user_vision_labels", 200, kOk);
    Load();
    ASSERT_TRUE(Active("Canvas/FirstChoice")) << "asked on the first visit of the device";

    // Nothing is chosen yet, so this press only raises a toast. The single request counted further
    // down proves that it sent nothing.
    Press(kFirst + "ButtonConfirm");
    EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{GameConst::Home_UnknownType});

    Switch(kFirst + "外斜视", true);
    Switch(kFirst + "弱视", true);
    Switch(kFirst + "上斜视", true);
    // Switching a label off cuts its text out again: 外斜视弱视上斜视 goes back to 外斜视弱视. Labels are
    // joined without a separator.
    Switch(kFirst + "上斜视", false);
    EXPECT_EQ(HomePageControl::Instance->_firstChoice, "外斜视弱视");
    Press(kFirst + "ButtonConfirm");
    // The panel closes only after the answer has come in, which takes an unknown number of frames.
    ASSERT_TRUE(StepUntil([&] { return !Active("Canvas/FirstChoice"); }));
    auto requests = LabelRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/app/user_vision_labels");
    EXPECT_EQ(requests[0].params.find("visionLabels")->second, "外斜视弱视");
    // params holds the decoded text, while target keeps the request as sent: 外 is E5 A4 96 in
    // UTF-8 and must arrive percent-encoded.
    EXPECT_NE(requests[0].target.find("%E5%A4%96"), std::string::npos) << requests[0].target;
    EXPECT_EQ(PlayerPrefs::GetInt(GameConst::MyUserAmblyopiaSelection), 1);
    auto toasts = CommonTools::TakeToasts();
    EXPECT_NE(std::find(toasts.begin(), toasts.end(), GameConst::Home_UserVisionLabelsSuccess), toasts.end());

    Load();
    EXPECT_FALSE(Active("Canvas/FirstChoice")) << "not asked again on this device";
}

TEST_F(HomePageTest, DontKnowReplacesTheChosenLabelsAndLeavesTheTogglesOn) {
    // With the answer held back, the state while the upload is still out can be checked without a
    // race.
    server.Hold("/app/user_vision_labels");
    Load();
    Switch(kFirst + "内斜视", true);
    Press(kFirst + "ButtonDontKnow");
    ASSERT_TRUE(StepUntil([&] { return LabelRequests().size() == 1; }));
    // Kept in a local, because the iterator taken from its params below must not outlive the
    // vector.
    const auto requests = LabelRequests();
    auto labels = requests[0].params.find("visionLabels");
    ASSERT_NE(labels, requests[0].params.end());
    // Only this label is sent; 内斜视 is left out although its toggle remains on.
    EXPECT_EQ(labels->second, "我不知道");
    EXPECT_TRUE(Get<Toggle>(kFirst + "内斜视")->isOn);
    EXPECT_TRUE(Active("Canvas/FirstChoice")) << "up until the upload succeeds";
}

TEST_F(HomePageTest, ContainedLabelIsNotAppendedAndSwitchingItOffCutsItOutOfTheLonger) {
    auto* root = GameObject::Create("Control");
    root->SetActive(false);  // no creation steps: only the label rules
    auto* control = root->AddComponent<HomePageControl>();
    // The label is given only as the name of the toggle's object, so that is where the control has
    // to read it from.
    auto make = [&](const char* name) {
        auto* t = GameObject::Create(name)->AddComponent<Toggle>();
        return Ref<Toggle>(t);
    };
    Ref<Toggle> longer = make("间歇性外斜视"), shorter = make("外斜视");
    longer->isOn = true;
    // The handler is called by hand after each change of isOn, because these toggles are not wired
    // to the control.
    control->FirstChoiceType(longer);
    shorter->isOn = true;
    control->FirstChoiceType(shorter);
    // 外斜视 is already part of 间歇性外斜视, so the second toggle adds nothing.
    EXPECT_EQ(control->_firstChoice, "间歇性外斜视");
    shorter->isOn = false;
    control->FirstChoiceType(shorter);
    EXPECT_EQ(control->_firstChoice, "间歇性");
}

TEST_F(HomePageTest, PopupDismissedForTodayComesBackTheNextDayAndOlderEntriesStay) {
    PlayerPrefs::SetInt("20260228", 1);  // yesterday
    PlayerPrefs::SetInt("20260227", 1);  // the day before
    Load();
    EXPECT_TRUE(Active("Canvas/PopupToday"));
    // Loading removes the entry of the day before and no other; the one from two days ago stays.
    EXPECT_FALSE(PlayerPrefs::HasKey("20260228"));
    EXPECT_TRUE(PlayerPrefs::HasKey("20260227"));

    Switch("Canvas/PopupToday/Body/ToggleToday", true);
    // The entry for today is written as soon as the toggle goes on, before the pop-up is closed.
    EXPECT_EQ(PlayerPrefs::GetInt("20260301"), 1);
    Press("Canvas/PopupToday/Body/ButtonClose");
    EXPECT_FALSE(Active("Canvas/PopupToday"));
    Load();
    EXPECT_FALSE(Active("Canvas/PopupToday")) << "hidden on every visit that day";

    SetToday(Day(2026, 3, 2));
    Load();
    EXPECT_TRUE(Active("Canvas/PopupToday"));
    // The date has moved on, so 20260301 is now yesterday's entry and is cleared by this Load.
    EXPECT_FALSE(PlayerPrefs::HasKey("20260301"));

    // The key for yesterday has to come from the calendar: subtracting 1 from 20270101 would give
    // 20270100, which is no date.
    SetToday(Day(2027, 1, 1));  // across a year: yesterday is 20261231
    PlayerPrefs::SetInt("20261231", 1);
    Load();
    EXPECT_FALSE(PlayerPrefs::HasKey("20261231"));
}

TEST_F(HomePageTest, OnTheDesktopThePhoneButtonCopiesTheNumber) {
    // Emptied first, so the number found later can only have come from the button.
    Application::SetClipboard("");
    Load();
    const std::string button = "Canvas/Pages/HomePage/Contact/ButtonPhone";
    EXPECT_EQ(Shown(button + "/Label"), "复制");
    // Drops what loading logged, leaving only the lines that the press causes.
    Log::TakeRecent();
    Press(button);
    EXPECT_EQ(Application::GetClipboard(), HttpsConfig::ServicePhone());
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.text == "手机号:" + HttpsConfig::ServicePhone();
    EXPECT_TRUE(logged);
}

TEST_F(HomePageTest, TrainingTabShowsTheInstructionAndStartsItsScene) {
    Load();
    Switch("Canvas/BottomBar/ToggleTrain", true);
    EXPECT_TRUE(Active("Canvas/Pages/HomeTrain"));
    EXPECT_FALSE(Active("Canvas/Pages/HomePage"));
    const std::string tab = "Canvas/Pages/HomeTrain/";
    Press(tab + "飞机大战");
    EXPECT_TRUE(Active(tab + "Train"));
    EXPECT_EQ(Shown(tab + "Train/ImageText"), GameConst::Home_TrainText3);
    // The entry's tutorial picture and video are asked for by its name.
    auto* picture = Get<HomeImageProducts>(tab + "Train/ImagePanel");
    auto* video = Get<HomeVideoPlayer>(tab + "Train/VideoPanel");
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(video, nullptr);
    // While it loads, the package's placeholder picture, at the size it is shown.
    PictureSize placeholder = PictureSizeOf(picture->ImageLoad.get());
    EXPECT_EQ(placeholder.width, 384);
    EXPECT_EQ(placeholder.height, 256);
    EXPECT_EQ(picture->_imageName, GameConst::Home_TrainGame3);
    EXPECT_EQ(video->_videoName, GameConst::Home_TrainGame3);
    ASSERT_TRUE(video->VideoPlayer);
    EXPECT_EQ(video->VideoPlayer->url, HomeVideoPlayer::VideoUrl(GameConst::Home_TrainGame3));
    // Starts the entry chosen last: 飞机大战 here leads to PlaneWars, and after 选择填空 the same button
    // leads to TextSelect.
    Press(tab + "Train/ButtonStart");
    Press(tab + "选择填空");
    EXPECT_EQ(Shown(tab + "Train/ImageText"), GameConst::Home_TrainText2);
    Press(tab + "Train/ButtonStart");
    Press(tab + "OpenTextLine");
    Switch("Canvas/BottomBar/ToggleHome", true);
    Press("Canvas/Pages/HomePage/OpenStrabismusSelfTest");
    Press("Canvas/Pages/HomePage/OpenHyperopiaTest");
    // Compared once at the end, so both the five targets and their order are checked.
    EXPECT_EQ(moves, (std::vector<std::string>{"PlaneWars", "TextSelect", "TextLine", "StrabismusSelfTest",
                                               "HyperopiaTest"}));

    moves.clear();
    Log::TakeRecent();
    // An empty name must not reach the navigator. GetSceneName returns just such an empty name for
    // an entry that has no scene, as shown below.
    HomePageControl::Instance->ButtonLoadGame("");
    EXPECT_TRUE(moves.empty());
    bool warned = false;
    for (auto& line : Log::TakeRecent())
        warned |= line.level == LogLevel::Warning;
    EXPECT_TRUE(warned) << "the empty name is logged";
    EXPECT_EQ(HomeTrain::GetSceneName("文字排序"), "");
    EXPECT_EQ(HomeTrain::GetSceneName("敏锐度训练"), "SharpnessTraining");
}

TEST_F(HomePageTest, NicknameFallsBackToThePhoneThenTheCompanyName) {
    struct Case {
        const char* name;
        // An absent optional means that nothing was set, which is a different case from an empty
        // string, yet an empty phone must fall through to the last name as well.
        std::optional<std::string> stored, phone;
        std::string shown;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, "Orlenta"},
        {"empty phone", std::nullopt, std::string(), "Orlenta"},
        {"phone only", std::nullopt, std::string("13800000000"), "13800000000"},
        {"stored nickname wins", std::string("小明"), std::string("13800000000"), "小明"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without the preferences of the one before, so a stored nickname cannot
        // leak into the next.
        PlayerPrefs::SetStore(nullptr);
        // Marks the first choice as made, so its panel is not asked for during these visits.
        PlayerPrefs::SetInt(GameConst::MyUserAmblyopiaSelection, 1);
        if (c.stored) PlayerPrefs::SetString(GameConst::MyUserInfoNickName, *c.stored);
        Load();
        // The controller reloads the phone from the session at creation; set it afterwards and redo the
        // texts.
        GameStatic::User_phone = c.phone;
        HomePageControl::Instance->HomeUser->InitTextSet();
        EXPECT_EQ(Shown("Canvas/Pages/HomeUser/Profile/TextNickName"), c.shown);
        EXPECT_EQ(Shown("Canvas/Pages/HomeUser/Banner/TextIconName"), c.shown);
        EXPECT_EQ(Shown("Canvas/Pages/HomeUser/TextSoftware"), "V" + Application::Version());
    }
}

TEST_F(HomePageTest, NicknameOfBlanksIsStoredAndAnEmptyOneRefused) {
    Load();
    Switch("Canvas/BottomBar/ToggleUser", true);
    Press("Canvas/Pages/HomeUser/Profile/ButtonNickName");
    ASSERT_TRUE(Active("Canvas/NickNameDialog"));
    // The name field is still empty. The dialog has to stay open after the refusal, because the
    // next lines type into it.
    Press("Canvas/NickNameDialog/Body/ButtonOk");
    EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{GameConst::Home_NickName});
    // Two blanks count as a name: they are neither trimmed nor refused, and are stored as typed.
    Type("Canvas/NickNameDialog/Body/InputFieldName", "  ");
    Press("Canvas/NickNameDialog/Body/ButtonOk");
    EXPECT_EQ(PlayerPrefs::GetString(GameConst::MyUserInfoNickName), "  ");
    EXPECT_FALSE(Active("Canvas/NickNameDialog"));
    EXPECT_EQ(Get<InputField>("Canvas/NickNameDialog/Body/InputFieldName")->text, "");
    EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{GameConst::Home_NickNameSuccess});
}

TEST_F(HomePageTest, HeadPictureDialogWithNoToggleOnStoresNothingButToastsSuccess) {
    Load();
    auto picture = [&](const std::string& path) { return Get<Image>(path)->sprite; };
    const std::string grid = "Canvas/HeadDialog/Body/GridGroup/";
    ASSERT_NE(picture(grid + "Head0/Picture"), nullptr);
    // Head0 is the picture shown as long as none has been stored.
    EXPECT_EQ(picture("Canvas/Pages/HomeUser/Profile/ImageHeadSprite"), picture(grid + "Head0/Picture"));
    Switch("Canvas/BottomBar/ToggleUser", true);
    Press("Canvas/Pages/HomeUser/Profile/ButtonHead");
    // No toggle is on, so no preference is written and the picture stays, but the dialog still
    // closes and reports success.
    Press("Canvas/HeadDialog/Body/ButtonOk");
    EXPECT_FALSE(PlayerPrefs::HasKey(GameConst::MyUserInfoHeadSprite));
    EXPECT_EQ(picture("Canvas/Pages/HomeUser/Profile/ImageHeadSprite"), picture(grid + "Head0/Picture"))
        << "the picture stays";
    EXPECT_FALSE(Active("Canvas/HeadDialog"));
    EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{GameConst::Home_HeadSpriteSuccess});

    Press("Canvas/Pages/HomeUser/Profile/ButtonHead");
    Switch("Canvas/HeadDialog/Body/GridGroup/Head4", true);
    Press("Canvas/HeadDialog/Body/ButtonOk");
    // The number stored is that of the chosen head. The default of -1 tells a missing entry apart
    // from head 0.
    EXPECT_EQ(PlayerPrefs::GetInt(GameConst::MyUserInfoHeadSprite, -1), 4);
    EXPECT_EQ(picture("Canvas/Pages/HomeUser/Profile/ImageHeadSprite"), picture(grid + "Head4/Picture"));
    EXPECT_EQ(picture("Canvas/Pages/HomeUser/Banner/Imagebanner"), picture(grid + "Head4/Picture"));
    Load();
    EXPECT_EQ(picture("Canvas/Pages/HomeUser/Banner/Imagebanner"), picture(grid + "Head4/Picture"))
        << "kept on the device";
}

TEST_F(HomePageTest, PasswordChangeChecksInOrder) {
    Load();
    const std::string form = "Canvas/PasswordDialog/Body/";
    Switch("Canvas/BottomBar/ToggleUser", true);
    Press("Canvas/Pages/HomeUser/ButtonPassword");
    // Each of the four presses fails at one check and adds one toast: no password, no repetition,
    // two that differ, then no code. The list is compared at the end, so the order counts.
    Press(form + "ButtonOk");
    Type(form + "Password1", "abc123");
    Press(form + "ButtonOk");
    Type(form + "Password2", "abc124");
    Press(form + "ButtonOk");
    Type(form + "Password2", "abc123");
    Press(form + "ButtonOk");
    EXPECT_EQ(CommonTools::TakeToasts(),
              (std::vector<std::string>{GameConst::Login_Password, GameConst::Login_Password,
                                        GameConst::Login_PasswordFalse, GameConst::Login_Code}));
    for (const auto& r : server.Requests())
        EXPECT_NE(r.path.rfind("/app/", 0), 0u) << "no API call before the checks pass: " << r.path;
}

// Every button of the page that sends a request waits for its answer: a second tap while the request is out
// sends nothing, and the button is usable again once the answer is in.
TEST_F(HomePageTest, AButtonThatSentARequestWaitsForItsAnswer) {
    const std::string user = "Canvas/Pages/HomeUser/";
    const std::string password = "Canvas/PasswordDialog/Body/";
    struct Case {
        const char* name;
        std::vector<std::string> opens;  // what brings the button up, pressed again before the second try
        std::vector<std::pair<std::string, std::string>> fields;
        std::string button;
        std::string path;
    };
    const Case cases[] = {
        {"first choice", {}, {}, kFirst + "ButtonDontKnow", "/app/user_vision_labels"},
        {"feedback",
         {user + "ButtonReport"},
         {{"Canvas/ReportDialog/Body/InputFieldReport", "很好用"}},
         "Canvas/ReportDialog/Body/ButtonSend",
         "/app/add_leave_word_info"},
        {"password code", {user + "ButtonPassword"}, {}, password + "ButtonCode", "/app/send_code"},
        {"password change",
         {user + "ButtonPassword"},
         {{password + "Password1", "abc123"},
          {password + "Password2", "abc123"},
          {password + "Code", "2468"}},
         password + "ButtonOk",
         "/app/forget_password"},
        {"account deletion",
         {user + "ButtonWriteOff"},
         {},
         "Canvas/WriteOffDialog/Body/ButtonOk",
         "/app/user_write_off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the request counts, so that each case can expect exactly one request and later
        // two.
        server.Reset();
        server.Hold(c.path);
        Load();
        Switch("Canvas/BottomBar/ToggleUser", true);
        // Run before every press, so the form is up and filled each time; a request that fails to
        // appear is then due to the busy button and not to a closed dialog or an empty field.
        auto open = [&] {
            for (const auto& o : c.opens)
                Press(o);
            for (const auto& [field, text] : c.fields)
                Type(field, text);
        };
        open();
        Press(c.button);
        ASSERT_TRUE(StepUntil([&] { return server.RequestCount(c.path) == 1; }));
        auto* button = Get<Button>(c.button);
        EXPECT_FALSE(button->interactable) << "busy while the request is out";
        open();
        Press(c.button);
        // About twelve frames, giving a second request time to reach the server if one had been
        // sent.
        Step(0.2f);
        EXPECT_EQ(server.RequestCount(c.path), 1) << "the second tap sent nothing";

        // The HTTP status is 200 but the body carries code 500, so the action counts as refused
        // and the button has to come back after a failure too.
        server.Answer(c.path, 200, R"({"code":500,"msg":"稍后再试"})");
        // The request held so far is answered only now, with the reply set in the line above.
        server.Release();
        ASSERT_TRUE(StepUntil([&] { return button->interactable; }));
        open();
        Press(c.button);
        EXPECT_TRUE(StepUntil([&] { return server.RequestCount(c.path) == 2; }))
            << "usable again once answered";
        server.Release();
        // Empties the toasts before the next case.
        CommonTools::TakeToasts();
    }
}

TEST_F(HomePageTest, LogoutEndsTheSessionAfterOneSecondUnlessTheTabIsLeft) {
    PlayerPrefs::SetInt(GameConst::MyUserAmblyopiaSelection, 1);
    PlayerPrefs::SetString(GameConst::MyUserInfoNickName, "小明");
    Load();
    // No login has run in this test, so the flag is set by hand for the logout to clear.
    GameStatic::IsLogin = true;
    Switch("Canvas/BottomBar/ToggleUser", true);
    Press("Canvas/Pages/HomeUser/ButtonLoginOut");
    Step(0.5f);
    Switch("Canvas/BottomBar/ToggleHome", true);  // leaves the tab within the second
    // Well past the half second that was left, so a logout that was still pending would have
    // happened by now.
    Step(2);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(GameStatic::IsLogin);

    Switch("Canvas/BottomBar/ToggleUser", true);
    Press("Canvas/Pages/HomeUser/ButtonLoginOut");
    Step(0.9f);
    EXPECT_TRUE(moves.empty()) << "not before the second is up";
    // Brings the wait to about 1.1 s, just past the limit.
    Step(0.2f);
    EXPECT_EQ(moves, std::vector<std::string>{"LoginRegister"});
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_EQ(PlayerPrefs::GetString(GameConst::MyUserInfoNickName), "小明")
        << "the device keeps the nickname";
}

TEST_F(HomePageTest, WarmTipLeftOpenShowsAgainInTheNextScenesFirstFrame) {
    // Builds the tip in code with its panel already hidden, as the scenes carry it, and links the
    // panel before the first frame runs.
    auto make = [&] {
        auto* root = GameObject::Create("GameTip");
        auto* panel = GameObject::Create("WarmTip");
        panel->SetParent(root);
        panel->SetActive(false);
        auto* tip = root->AddComponent<GameTip>();
        tip->WarmTip = Ref<GameObject>(panel);
        return std::make_pair(root, panel);
    };
    // The tip comes up at 300 seconds: the first step reaches 299.75 and leaves it hidden, the
    // second reaches 300.25 and shows it.
    GameStatic::TrainTime = 299.5f;
    auto [first, firstPanel] = make();
    rt.Step(0.25f);
    EXPECT_FALSE(firstPanel->activeSelf());
    rt.Step(0.5f);
    EXPECT_TRUE(firstPanel->activeSelf());
    // Destroyed without closing the tip, so the static training time stays above 300 and carries
    // over to the next scene.
    Destroy(first);
    rt.Step(0.02f);
    EXPECT_GT(GameStatic::TrainTime, 300);

    auto [second, secondPanel] = make();
    rt.Step(0.02f);
    EXPECT_TRUE(secondPanel->activeSelf()) << "in the next scene's first frame";
    second->GetComponent<GameTip>()->CloseWarmTip();
    EXPECT_FALSE(secondPanel->activeSelf());
    // Closing the tip starts the count again from zero.
    EXPECT_EQ(second->GetComponent<GameTip>()->_timer, 0);
}

}  // namespace

namespace {

// Each training and test scene carries the warm tip, its panel hidden until the time is up.
TEST(GameTipScenes, EveryTrainingAndTestSceneCarriesTheWarmTip) {
    const char* scenes[] = {
        "PlaneWars/Assets/HotUpdateResources/TrainGames/PlaneWars.scene.json",
        "StrabismusSelfTest/Assets/HotUpdateResources/Tervane/StrabismusSelfTest.scene.json",
        "HyperopiaTest/Assets/HotUpdateResources/Tervane/HyperopiaTest.scene.json",
        "SharpnessTraining/Assets/HotUpdateResources/TrainGames/SharpnessTraining.scene.json",
        "TextSelect/Assets/HotUpdateResources/TrainGames/TextSelect.scene.json",
        "TextLine/Assets/HotUpdateResources/TrainGames/TextLine.scene.json",
    };
    for (const char* scene : scenes) {
        SCOPED_TRACE(scene);
        std::ifstream in(std::filesystem::path(TERVANE_SOURCE_DIR) / "content/packages" / scene);
        ASSERT_TRUE(in);
        nlohmann::json file = nlohmann::json::parse(in);
        // Points into file, so it is valid only within this round of the loop.
        const nlohmann::json* tip = nullptr;
        std::string canvas;
        for (auto& o : file["objects"])
            for (auto& c : o["components"])
                if (c["type"] == "Canvas" && tip == nullptr) {
                    // The search goes on to further canvases until one has the tip as a direct
                    // child, so this ends up as the name of the canvas that holds it.
                    canvas = o["name"];
                    for (auto& child : o["children"])
                        if (child["name"] == "GameTip") tip = &child;
                }
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ((*tip)["components"][1]["type"], "GameTip");
        // The reference is written as a path from the canvas; for one named Canvas that is
        // "Canvas/GameTip/WarmTip".
        EXPECT_EQ((*tip)["components"][1]["WarmTip"], canvas + "/GameTip/WarmTip");
        // The panel is the first child and must be saved as inactive, or it would show as soon as
        // the scene opens.
        EXPECT_EQ((*tip)["children"][0]["active"], false);
    }
}

}  // namespace
