#include "core/tools/CommonTools.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>

#include "core/GameConst.h"
#include "core/Navigation.h"
#include "core/ResourceStatic.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/base/Ref.h"
#include "platform/formats/PublishLayout.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/text/Utf16.h"
#include "platform/time/Scheduler.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Text.h"

namespace {

constexpr float kToastSeconds = 0.8f;
// Nobody drains the list outside automation runs, so only the newest toasts are kept.
constexpr size_t kToastBacklog = 200;

std::deque<std::string>& Toasts() {
    static std::deque<std::string> toasts;
    return toasts;
}

// The toast on screen, if any (weak: it goes with its scene or its timer).
platform::Ref<platform::GameObject>& ShownToast() {
    static platform::Ref<platform::GameObject> shown;
    return shown;
}

struct Caches {
    CommonTools::TemplateSource templates;
    std::function<void()> release;
};

Caches& CurrentCaches() {
    static Caches caches;
    return caches;
}

// Digits of the whole number `q` (>= 0) with a decimal point `decimals` places from the right.
std::string PlaceDecimals(double q, int decimals) {
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", q);
    std::string digits = buf;
    if (decimals <= 0) return digits;
    size_t d = static_cast<size_t>(decimals);
    if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
    return digits.substr(0, digits.size() - d) + "." + digits.substr(digits.size() - d);
}

// `value` with exactly `decimals` decimals, rounded half away from zero on its exact binary value, as
// the invariant "F" formats do.
std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // glibc prints the exact expansion; the extra digits are only there to read the rounding digit.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", decimals + 30, std::fabs(value));
    std::string s = buf;
    size_t point = s.find('.');
    std::string digits = s.substr(0, point) + s.substr(point + 1, static_cast<size_t>(decimals));
    if (s[point + 1 + static_cast<size_t>(decimals)] >= '5') {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0) {
            digits.insert(digits.begin(), '1');
        } else {
            ++digits[i - 1];
        }
    }
    std::string out = digits;
    if (decimals > 0) out.insert(out.end() - decimals, '.');
    bool zero = digits.find_first_not_of('0') == std::string::npos;
    return (value < 0 && !zero ? "-" : "") + out;
}

// n / 10^(decimals + shift) shown with up to `decimals` decimals, half away from zero, trailing zeros and
// a trailing point dropped, then the suffix. Dividing by 10^shift first is exact at every tie, so the
// rounding is that of the decimal value.
std::string Compact(double n, double divisor, int decimals, const char* suffix) {
    double q = std::round(std::fabs(n) / divisor);
    std::string text = PlaceDecimals(q, decimals);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return (n < 0 ? "-" : "") + text + suffix;
}

std::string TwoDigits(int64_t v) {
    std::string s = std::to_string(v);
    return v <= 9 ? "0" + s : s;
}

// The integer part of a duration in seconds; negative, NaN or absurd times read as 0 or the cap rather
// than wrapping.
int64_t WholeSeconds(float seconds) {
    if (!(seconds > 0)) return 0;
    if (seconds >= static_cast<float>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(seconds);
}

}  // namespace

void CommonTools::SetCaches(TemplateSource templates, std::function<void()> release) {
    CurrentCaches() = {std::move(templates), std::move(release)};
}

void CommonTools::WarningTip(const std::string& tip) {
    auto& toasts = Toasts();
    toasts.push_back(tip);
    while (toasts.size() > kToastBacklog)
        toasts.pop_front();

    if (!platform::Runtime::TryGet()) return;
    const TemplateSource& templates = CurrentCaches().templates;
    std::shared_ptr<platform::TemplateAsset> toast =
        templates ? templates(ResourceStatic::Resources::Warning) : nullptr;
    if (!toast) {
        platform::Log::Error("提示模板缺失: " + ResourceStatic::Resources::Warning);
        return;
    }
    platform::GameObject* copy = platform::Instantiate(*toast);
    if (!copy) return;  // the loader has logged what is wrong with the template
    if (platform::GameObject* previous = ShownToast().Get()) {
        // Hidden at once: it is destroyed only at the end of the frame.
        previous->SetActive(false);
        platform::Destroy(previous);
    }
    ShownToast() = copy;
    platform::GameObject* label = copy->Find("ImageWarning/TextWarning");
    if (auto* text = label ? label->GetComponent<platform::Text>() : nullptr) {
        text->text = tip;
    } else {
        platform::Log::Error("提示模板缺少文字 ImageWarning/TextWarning");
    }
    platform::Destroy(copy, kToastSeconds);
}

std::vector<std::string> CommonTools::TakeToasts() {
    auto& toasts = Toasts();
    std::vector<std::string> out(toasts.begin(), toasts.end());
    toasts.clear();
    return out;
}

platform::Coroutine CommonTools::CodeCountdown(platform::Ref<platform::Button> bCode,
                                               platform::Ref<platform::Text> tCode) {
    // The screen may drop either control while the countdown runs, so each write checks it first.
    int remaining = GameConst::I_Code;
    if (bCode) bCode->interactable = false;
    do {
        if (tCode) tCode->text = std::to_string(remaining) + "秒";
        co_await platform::WaitForSeconds{1};
        --remaining;
    } while (remaining > 0);
    if (bCode) bCode->interactable = true;
    if (tCode) tCode->text = GameConst::Login_GetCode;
}

std::string CommonTools::ToKMB(float number) {
    if (std::isnan(number)) return "NaN";
    if (std::isinf(number)) return number > 0 ? "Infinity" : "-Infinity";
    double n = number;
    if (n > 1e9 || n < -1e9) return Compact(n, 1e6, 3, "B");
    if (n > 999999 || n < -999999) return Compact(n, 1e4, 2, "M");
    if (n > 999 || n < -999) return Compact(n, 1e2, 1, "K");
    return std::to_string(static_cast<int32_t>(number));
}

std::string CommonTools::ToKMB(int32_t number) {
    double n = number;
    if (number > 999999999 || number < -999999999) return Compact(n, 1e6, 3, "B");
    if (number > 999999 || number < -999999) return Compact(n, 1e4, 2, "M");
    if (number > 999 || number < -999) return Compact(n, 1e2, 1, "K");
    return std::to_string(number);
}

std::string CommonTools::GetLastStr(const std::string& str, int32_t num) {
    if (num <= 0) return "";
    return platform::Utf16::Right(str, static_cast<size_t>(num));
}

bool CommonTools::ContainsChinese(const std::string& input) {
    for (char16_t unit : platform::Utf16::FromUtf8(input))
        if (unit >= u'\u4e00' && unit <= u'\u9fa5') return true;
    return false;
}

std::string CommonTools::GetDownloadM(int64_t lg) {
    return FormatFixed(static_cast<double>(lg) / 1048576.0, 2) + "M";
}

std::string CommonTools::GetDisplaySize(float downloadSpeed) {
    double value = downloadSpeed;
    if (value >= 1048576) return FormatFixed(value / 1048576, 2) + "MB";
    if (value >= 1024) return FormatFixed(value / 1024, 2) + "KB";
    return FormatFixed(value, 2) + "B";
}

std::string CommonTools::UpdateTime1(float inputTime) {
    int64_t t = WholeSeconds(inputTime);
    return TwoDigits(t / 60) + ":" + TwoDigits(t % 60);
}

std::string CommonTools::UpdateTime2(float inputTime) {
    int64_t t = WholeSeconds(inputTime);
    return TwoDigits(t / 60) + "分" + TwoDigits(t % 60) + "秒";
}

std::string CommonTools::GetSecondTrianTimeSecond(float time) {
    int64_t t = WholeSeconds(time);
    return TwoDigits(t / 3600) + ":" + TwoDigits(t % 3600 / 60) + ":" + TwoDigits(t % 3600 % 60);
}

std::string CommonTools::GetTimeStamp() {
    // std::chrono::round breaks ties to even.
    auto ms = std::chrono::round<std::chrono::milliseconds>(platform::Application::Now().time_since_epoch());
    return std::to_string(ms.count());
}

std::string CommonTools::GetUnEscapeURL(const std::string& url) {
    return platform::Application::UnEscapeURL(url);
}

std::string CommonTools::GetPlatform() {
    return platform::Application::Platform();
}

std::string CommonTools::GetVersion() {
    return GetVersion(platform::Application::Version());
}

std::string CommonTools::GetVersion(std::string_view version) {
    return platform::PublishLayout::VersionFolder(version);
}

void CommonTools::SetDropdown(platform::Dropdown* dropdown, const std::vector<std::string>& strings) {
    if (!dropdown) return;
    dropdown->ClearOptions();
    dropdown->AddOptions(strings);
    dropdown->RefreshShownValue();
}

void CommonTools::IsTimetimeScale(bool timeScale) {
    platform::AudioListener::SetVolume(timeScale ? 0.0f : 1.0f);
}

void CommonTools::SendScoresMessage(const std::string& score) {
    platform::Log::Warning("当前分数：" + score);
}

void CommonTools::AppQuit() {
    platform::Application::Quit();
}

void CommonTools::RelLoading() {
    if (const auto& release = CurrentCaches().release) release();
    platform::AudioListener::SetVolume(1);
    Navigation::Navigate(ResourceStatic::SceneName::LoginRegister);
}
