#pragma once
// The toolbox every screen may call: the warning toast, the SMS-code countdown, the two list shuffles,
// number, size and time formatting, platform and version strings, dropdown filling, the global sound
// switch, quitting, and the reload that starts over from the login page after a failed content update.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/app/Application.h"
#include "platform/base/Ref.h"
#include "platform/time/Task.h"

namespace platform {
class Button;
class Dropdown;
class TemplateAsset;
class Text;
}  // namespace platform

class CommonTools {
  public:
    // The content caches live in the scenes layer above these tools; the app sets both at start-up.
    // `templates` loads a built-in template through the built-in asset cache (the toast's); `release`
    // empties the archive and built-in asset caches for the reload.
    using TemplateSource = std::function<std::shared_ptr<platform::TemplateAsset>(const std::string& path)>;
    static void SetCaches(TemplateSource templates, std::function<void()> release);

    // A copy of the toast template at the scene root showing `tip`, gone 0.8 s later. A new toast replaces
    // the one still showing, so two never lie over each other.
    static void WarningTip(const std::string& tip);
    // The texts toasted since the last call, oldest first (read by the automation driver).
    static std::vector<std::string> TakeToasts();

    // Locks `bCode` for GameConst::I_Code seconds, counting down on `tCode` ("60秒" ... "1秒"), then
    // unlocks it and shows "获取验证码". The calling screen runs it with StartCoroutine.
    static platform::Coroutine CodeCountdown(platform::Ref<platform::Button> bCode,
                                             platform::Ref<platform::Text> tCode);

    // Swap shuffle in place. The draw never picks the last index, so with two or more elements the one
    // that starts last never ends last.
    template <class T>
    static std::vector<T>& RandomSortA(std::vector<T>& bag) {
        const int count = static_cast<int>(bag.size());
        for (int i = 0; i < count; ++i) {
            int j = platform::Application::RandomRange(0, count - 1);
            if (j != i) std::iter_swap(bag.begin() + i, bag.begin() + j);
        }
        return bag;
    }

    // Insertion shuffle in place. No element is inserted at the end, so with two or more elements the
    // first one always ends last.
    template <class T>
    static void RandomSortB(std::vector<T>& ts) {
        std::vector<T> shuffled;
        shuffled.reserve(ts.size());
        for (auto& item : ts) {
            int k = platform::Application::RandomRange(0, static_cast<int>(shuffled.size()));
            shuffled.insert(shuffled.begin() + k, std::move(item));
        }
        ts = std::move(shuffled);
    }

    // Compact numbers with a K, M or B suffix ("1.5K", "1000M", "2B"), rounded half away from zero.
    static std::string ToKMB(float number);
    static std::string ToKMB(int32_t number);

    static bool IsNullOrEmpty(const std::optional<std::string>& s) { return !s || s->empty(); }
    static bool IsNullOrEmpty(const std::string& s) { return s.empty(); }
    static bool IsNullOrEmpty(const char* s) { return !s || !*s; }
    // The last `num` UTF-16 code units of `str` (clamped to its length).
    static std::string GetLastStr(const std::string& str, int32_t num);
    // Whether any character lies in U+4E00 to U+9FA5.
    static bool ContainsChinese(const std::string& input);

    // Bytes as mebibytes with two decimals: "5.50M".
    static std::string GetDownloadM(int64_t lg);
    // Bytes as "1.50MB", "2.00KB" or "512.00B".
    static std::string GetDisplaySize(float downloadSpeed);
    // "mm:ss", minutes uncapped ("125:00").
    static std::string UpdateTime1(float inputTime);
    // "mm分ss秒".
    static std::string UpdateTime2(float inputTime);
    // "hh:mm:ss".
    static std::string GetSecondTrianTimeSecond(float time);
    // Milliseconds since 1970-01-01 UTC.
    static std::string GetTimeStamp();
    static std::string GetUnEscapeURL(const std::string& url);

    static std::string GetPlatform();
    // The app's version without its dots ("1.0.5" gives "105"): the version folder of package paths.
    static std::string GetVersion();
    static std::string GetVersion(std::string_view version);

    // Replaces the options with one text option per element; the selected index stays.
    static void SetDropdown(platform::Dropdown* dropdown, const std::vector<std::string>& strings);
    // Mutes all sound while the game is paused (true), restores it otherwise.
    static void IsTimetimeScale(bool timeScale);
    static void SendScoresMessage(const std::string& score);
    static void AppQuit();
    // Releases every cached archive and built-in asset, restores the sound and starts over from the login
    // page (when a navigator is registered).
    static void RelLoading();
};
