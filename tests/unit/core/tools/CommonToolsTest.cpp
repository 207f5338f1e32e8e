/*
 * Tests the CommonTools helpers: timed ones (toast, code countdown), shuffles, formatting of
 * numbers, sizes and times, text helpers, and the sound switch and reload. Timed tests advance a
 * Runtime by hand with Step, so no real time passes. Navigator, clock, volume, resource cache and
 * the list of toast texts outlive a single test, so the fixture clears or resets them around each
 * one. The shuffle tests fix the random seed and compare the set of results reached over many
 * runs.
 */
#include "core/tools/CommonTools.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "core/GameConst.h"
#include "core/Navigation.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioListener.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "scenes/AssetBundleManager.h"
#include "scenes/MainDataManager.h"
#include "scenes/ResourcesManager.h"

using namespace platform;

namespace {

class CommonToolsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResourcesManager::GetInstance().ClearResourecrs();  // nothing cached from an earlier runtime
        // Taking the texts also empties the list. Without this, toasts from an earlier test would
        // show up in the exact list comparison of the toast test.
        CommonTools::TakeToasts();
    }
    // Runs after a failed assertion as well, so a fake clock or a navigator that captured a test's
    // locals does not stay installed.
    void TearDown() override {
        Navigation::SetNavigator(nullptr);
        Application::SetClock(nullptr);
        AudioListener::SetVolume(1);
    }
    // Finds toasts by the name of their root object. Hidden ones that await destruction are
    // included, and the older toast comes first; the toast test relies on both.
    std::vector<GameObject*> Toasts() {
        std::vector<GameObject*> out;
        for (GameObject* root : rt.scenes().ActiveScene()->GetRootGameObjects())
            if (root->name() == "Warning") out.push_back(root);
        return out;
    }
    // Returns a marker text if the label or its Text component is absent, so the comparison fails
    // with a readable message instead of a crash.
    static std::string ToastText(GameObject* toast) {
        GameObject* label = toast->Find("ImageWarning/TextWarning");
        return label && label->GetComponent<Text>() ? label->GetComponent<Text>()->text : "<no label>";
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
};

TEST_F(CommonToolsTest, WarningTipShowsACopyWithTheTextForPointEightSeconds) {
    CommonTools::WarningTip(GameConst::Login_Phone);
    auto shown = Toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ToastText(shown[0]), "检测手机号为空！");

    rt.Step(0.5f);
    // A second toast replaces the first at once (two would lie over each other) and lives its own 0.8 s.
    CommonTools::WarningTip(GameConst::Login_Code);
    shown = Toasts();
    ASSERT_EQ(shown.size(), 2u) << "the first goes at the end of the frame";
    EXPECT_FALSE(shown[0]->activeSelf()) << "but is hidden already";
    EXPECT_TRUE(shown[1]->activeSelf());
    // Any step ends the frame and removes the hidden toast; this one is short to leave the second
    // toast's time almost untouched.
    rt.Step(0.01f);
    shown = Toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ToastText(shown[0]), "检测验证码为空！");

    // The second toast is now 0.41 s old while 0.91 s have passed since the first one. It would be
    // gone already if it had inherited the first toast's time.
    rt.Step(0.4f);
    shown = Toasts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(ToastText(shown[0]), "检测验证码为空！");
    // Brings the second toast to 0.91 s, past its 0.8 s.
    rt.Step(0.5f);
    EXPECT_TRUE(Toasts().empty());

    // The list holds the text of both toasts, including the one cut short, and reading it empties
    // it.
    EXPECT_EQ(CommonTools::TakeToasts(), (std::vector<std::string>{"检测手机号为空！", "检测验证码为空！"}));
    EXPECT_TRUE(CommonTools::TakeToasts().empty());
}

TEST_F(CommonToolsTest, CodeCountdownLabelsEverySecondAndUnlocksAfterSixty) {
    auto* button = GameObject::Create("ButtonCode")->AddComponent<Button>();
    auto* label = GameObject::Create("TextCode")->AddComponent<Text>();
    auto* screen = GameObject::Create("Screen")->AddComponent<Image>();
    // The coroutine runs on a third object, neither the button nor the label. It works up to its
    // first wait at once: the loop below expects "60秒" before any step.
    screen->StartCoroutine(CommonTools::CodeCountdown(button, label));

    for (int remaining = 60; remaining >= 1; --remaining) {
        // Two half-second steps per label check that it also holds in the middle of a second. 60
        // labels times 2 steps make 60 s, and 0.5 is exact in binary, so no rounding error builds
        // up.
        for (int half = 0; half < 2; ++half) {
            ASSERT_EQ(label->text, std::to_string(remaining) + "秒");
            ASSERT_FALSE(button->interactable);
            rt.Step(0.5f);
        }
    }
    // The caption follows directly after the full second of "1秒"; there is no "0秒" in between.
    EXPECT_EQ(label->text, "获取验证码");
    EXPECT_TRUE(button->interactable);
}

TEST_F(CommonToolsTest, CodeCountdownStillUnlocksTheButtonWhenItsLabelIsGone) {
    auto* button = GameObject::Create("ButtonCode")->AddComponent<Button>();
    auto* label = GameObject::Create("TextCode")->AddComponent<Text>();
    auto* screen = GameObject::Create("Screen")->AddComponent<Image>();
    screen->StartCoroutine(CommonTools::CodeCountdown(button, label));
    for (int i = 0; i < 10; ++i)
        rt.Step(1);
    // The label goes after 10 s. The 50 steps that follow complete the 60 s, so the coroutine has
    // to get through the rest without it and still release the button.
    DestroyImmediate(label->gameObject());
    for (int i = 0; i < 50; ++i)
        rt.Step(1);
    EXPECT_TRUE(button->interactable);
}

TEST_F(CommonToolsTest, RandomSortAReachesExactlyTheSwapOutcomes) {
    Application::SeedRandom(20240601);
    std::vector<int> empty;
    // The shuffle works in place and returns the vector it was given, which lets the pair check
    // below index the result of the call directly.
    EXPECT_EQ(&CommonTools::RandomSortA(empty), &empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one{7};
    EXPECT_EQ(CommonTools::RandomSortA(one), std::vector<int>{7});

    std::set<std::string> pairs, triples;
    for (int run = 0; run < 500; ++run) {
        std::vector<std::string> two{"a", "b"};
        pairs.insert(CommonTools::RandomSortA(two)[0] + two[1]);
        std::vector<std::string> three{"a", "b", "c"};
        CommonTools::RandomSortA(three);
        triples.insert(three[0] + three[1] + three[2]);
    }
    // Two elements are swapped every time. With three, the missing orders "abc" and "bac" are the
    // ones that keep the last element last. Over 500 runs each of the four others must turn up at
    // least once.
    EXPECT_EQ(pairs, (std::set<std::string>{"ba"}));
    EXPECT_EQ(triples, (std::set<std::string>{"acb", "bca", "cab", "cba"}));
}

TEST_F(CommonToolsTest, RandomSortBNeverLeavesTheFirstElementAnywhereButLast) {
    Application::SeedRandom(7);
    std::set<std::string> pairs, triples;
    for (int run = 0; run < 500; ++run) {
        std::vector<std::string> two{"a", "b"};
        CommonTools::RandomSortB(two);
        pairs.insert(two[0] + two[1]);
        std::vector<std::string> three{"a", "b", "c"};
        CommonTools::RandomSortB(three);
        triples.insert(three[0] + three[1] + three[2]);
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"ba"}));
    // Narrower than RandomSortA: "a", the first element, ends up last in both results, and only
    // the order of the other two varies.
    EXPECT_EQ(triples, (std::set<std::string>{"cba", "bca"}));
    std::vector<int> empty;
    CommonTools::RandomSortB(empty);
    EXPECT_TRUE(empty.empty());
}

TEST_F(CommonToolsTest, ToKMBFormsAgreeExceptAtOneBillion) {
    struct Case {
        int32_t n;
        const char* text;
    };
    // K keeps up to one decimal, M two and B three, with trailing zeros dropped: 1050 gives 1.05
    // and then "1.1K", 1234567 gives "1.23M". The unit is chosen before rounding, so 999999
    // becomes 999.999 and prints as "1000K", not "1M". The last case is the smallest int32_t,
    // written as a subtraction because its positive counterpart does not fit an int.
    for (const Case& c : std::vector<Case>{{0, "0"},
                                           {999, "999"},
                                           {-999, "-999"},
                                           {1000, "1K"},
                                           {-1500, "-1.5K"},
                                           {1050, "1.1K"},
                                           {-1050, "-1.1K"},
                                           {999999, "1000K"},
                                           {1000000, "1M"},
                                           {1234567, "1.23M"},
                                           {999999999, "1000M"},
                                           {2147483647, "2.147B"},
                                           {-2147483647 - 1, "-2.147B"}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(CommonTools::ToKMB(c.n), c.text);
        // The real form agrees wherever the number is exact as a float.
        if (std::abs(int64_t{c.n}) < (1 << 24)) {
            EXPECT_EQ(CommonTools::ToKMB(static_cast<float>(c.n)), c.text);
        }
    }
    // The integer form already switches to B at exactly one billion, the float form only above it.
    EXPECT_EQ(CommonTools::ToKMB(1000000000), "1B");
    EXPECT_EQ(CommonTools::ToKMB(1000000000.0f), "1000M");
    EXPECT_EQ(CommonTools::ToKMB(1500000000.0f), "1.5B");
    EXPECT_EQ(CommonTools::ToKMB(998.7f), "998");  // truncated below the K range
    // Truncation leaves zero, which must print without a minus sign.
    EXPECT_EQ(CommonTools::ToKMB(-0.5f), "0");
    EXPECT_EQ(CommonTools::ToKMB(-999.9f), "-1K");  // just past -999, rounded to no decimals
    EXPECT_EQ(CommonTools::ToKMB(1234.5f), "1.2K");
}

TEST_F(CommonToolsTest, SizesHaveTwoDecimals) {
    struct Case {
        float bytes;
        const char* text;
    };
    // The unit follows the raw byte count, before rounding: 1048575 is still below the MB limit,
    // and 1023.999 KB prints as "1024.00KB". 5767168 / 1048576 is 5.5.
    for (const Case& c : std::vector<Case>{{0, "0.00B"},
                                           {1023, "1023.00B"},
                                           {1024, "1.00KB"},
                                           {1536, "1.50KB"},
                                           {1048575, "1024.00KB"},
                                           {1048576, "1.00MB"},
                                           {5767168, "5.50MB"}}) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(CommonTools::GetDisplaySize(c.bytes), c.text);
    }
    // This form stays in M for small amounts as well, and its suffix is "M" where GetDisplaySize
    // writes "MB".
    EXPECT_EQ(CommonTools::GetDownloadM(5767168), "5.50M");
    EXPECT_EQ(CommonTools::GetDownloadM(0), "0.00M");
    EXPECT_EQ(CommonTools::GetDownloadM(131072), "0.13M");  // 0.125 exactly: half away from zero
}

TEST_F(CommonToolsTest, TimesArePaddedToTwoDigits) {
    struct Case {
        float seconds;
        const char* minutes;
        const char* chinese;
        const char* hours;
    };
    // Fractions are cut, so 59.9 shows 59 seconds, and negative times show as zero. The first two
    // forms let minutes run past an hour: 32949 s is 549 min 9 s, while the third form splits it
    // into 9 h 9 min 9 s. Two digits are a minimum, as 360000 s gives 100 hours.
    for (const Case& c : std::vector<Case>{{0, "00:00", "00分00秒", "00:00:00"},
                                           {59.9f, "00:59", "00分59秒", "00:00:59"},
                                           {65, "01:05", "01分05秒", "00:01:05"},
                                           {549, "09:09", "09分09秒", "00:09:09"},
                                           {32949, "549:09", "549分09秒", "09:09:09"},
                                           {600, "10:00", "10分00秒", "00:10:00"},
                                           {3725, "62:05", "62分05秒", "01:02:05"},
                                           {7500, "125:00", "125分00秒", "02:05:00"},
                                           {360000, "6000:00", "6000分00秒", "100:00:00"},
                                           {-5, "00:00", "00分00秒", "00:00:00"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(CommonTools::UpdateTime1(c.seconds), c.minutes);
        EXPECT_EQ(CommonTools::UpdateTime2(c.seconds), c.chinese);
        EXPECT_EQ(CommonTools::GetSecondTrianTimeSecond(c.seconds), c.hours);
    }
}

TEST_F(CommonToolsTest, TimeStampIsWholeMillisecondsRoundedToEven) {
    using namespace std::chrono;
    struct Case {
        int64_t nanoseconds;
        const char* text;
    };
    // 2.5 ms goes down to 2 and 3.5 ms up to 4: an exact half takes the even neighbour. Plain
    // truncation would give 3 for the third case, and rounding halves up would give 3 for the
    // second.
    for (const Case& c : std::vector<Case>{
             {1700000000123456789, "1700000000123"}, {2500000, "2"}, {3500000, "4"}, {3500001, "4"}}) {
        Application::SetClock([ns = nanoseconds(c.nanoseconds)] {
            // The tick of system_clock differs between standard libraries, so the nanoseconds must
            // be cast. A coarser tick may drop the final nanosecond of 3500001, but the result is
            // 4 either way.
            return system_clock::time_point(duration_cast<system_clock::duration>(ns));
        });
        EXPECT_EQ(CommonTools::GetTimeStamp(), c.text);
    }
}

TEST_F(CommonToolsTest, TextHelpers) {
    EXPECT_EQ(CommonTools::GetVersion("2.10.3"), "2103");
    EXPECT_EQ(CommonTools::GetVersion("1.0.5"), "105");
    EXPECT_EQ(CommonTools::GetVersion().find('.'), std::string::npos);
    EXPECT_EQ(CommonTools::GetPlatform(), "Android");
    // The count is in characters, not bytes: the two characters kept take six bytes in UTF-8.
    EXPECT_EQ(CommonTools::GetLastStr("视力训练", 2), "训练");
    EXPECT_EQ(CommonTools::GetLastStr("abc", 0), "");
    EXPECT_TRUE(CommonTools::ContainsChinese("ab中c"));
    // The full-width exclamation mark is not ASCII, yet it does not count as Chinese.
    EXPECT_FALSE(CommonTools::ContainsChinese("abc！"));
    // An absent string and an empty one are treated alike.
    EXPECT_TRUE(CommonTools::IsNullOrEmpty(std::optional<std::string>{}));
    EXPECT_TRUE(CommonTools::IsNullOrEmpty(""));
    EXPECT_FALSE(CommonTools::IsNullOrEmpty(std::string("x")));
    EXPECT_EQ(CommonTools::GetUnEscapeURL("%E8%A7%86%E5%8A%9B%20ok"), "视力 ok");
}

TEST_F(CommonToolsTest, SetDropdownReplacesOptionsAndKeepsTheSelection) {
    auto* dropdown = GameObject::Create("Dropdown")->AddComponent<Dropdown>();
    dropdown->AddOptions({"old"});
    // Index 1 lies outside the single old option but fits the new list, where it selects "普通". The
    // replacement must not reset it to 0.
    dropdown->value = 1;
    CommonTools::SetDropdown(dropdown, {"简单", "普通", "困难"});
    ASSERT_EQ(dropdown->options.size(), 3u);
    EXPECT_EQ(dropdown->options[2].text, "困难");
    EXPECT_EQ(dropdown->value, 1);
    // A null dropdown must be ignored; the check is that the call returns without a crash.
    CommonTools::SetDropdown(nullptr, {"x"});
}

TEST_F(CommonToolsTest, SoundSwitchAndReloadRestoreVolumeAndGoToTheLoginPage) {
    // Going by the volume checked here, true mutes the sound and false brings it back to 1.
    CommonTools::IsTimetimeScale(true);
    EXPECT_EQ(AudioListener::Volume(), 0);
    CommonTools::IsTimetimeScale(false);
    EXPECT_EQ(AudioListener::Volume(), 1);

    // Muted again so that the volume of 1 checked next can only come from the reload.
    CommonTools::IsTimetimeScale(true);
    CommonTools::RelLoading();  // no navigator: nothing to move to, the rest still happens
    EXPECT_EQ(AudioListener::Volume(), 1);

    std::vector<std::pair<std::string, std::string>> moves;
    Navigation::SetNavigator(
        [&](const std::string& package, const std::string& path) { moves.emplace_back(package, path); });
    CommonTools::WarningTip("x");  // puts the toast template into the cache
    CommonTools::RelLoading();
    // Only the second reload is recorded, since the first ran before the navigator was set.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "LoginRegister");
    EXPECT_EQ(moves[0].second, MainDataManager::GetInstance().GetScenePath("LoginRegister"));
    EXPECT_FALSE(AssetBundleManager::GetInstance().ContainsKeyAB("anything"));
}

}  // namespace
