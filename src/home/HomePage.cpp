/*
 * Runs the home tab's daily pop-up, contact button and links. The pop-up's dismissal is a stored
 * preference keyed by local date: ButtonPopupToday writes it and InitPopupToday reads it, both
 * through DayKey, so a new day has no entry and the pop-up returns. InitTextSet and ButtonPhone
 * both branch on IsPhoneDevice, which keeps the button's label in step with what a press does.
 */
#include "home/HomePage.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "core/GameConst.h"
#include "core/HttpsConfig.h"
#include "core/device/ObjectSetActive.h"
#include "core/tools/CommonTools.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"

using platform::PlayerPrefs;

namespace {

std::string TodayKey() {
    return HomePage::DayKey(platform::Application::LocalTime());
}

// The calendar day before `day`, whatever the month or year; noon keeps a daylight-saving shift off it.
std::tm DayBefore(std::tm day) {
    day.tm_hour = 12;
    day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    // The day may drop to 0 here, which mktime turns into the last day of the month before. From 1
    // March 2024 it makes 29 February, whose key is 20240229.
    day.tm_mday -= 1;
    std::mktime(&day);
    return day;
}

}  // namespace

std::string HomePage::DayKey(const std::tm& day) {
    char key[40];
    std::snprintf(key, sizeof key, "%04d%02d%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return key;
}

bool HomePage::IsPhoneDevice() {
#if defined(__ANDROID__) || defined(TERVANE_IOS)
    return true;
#else
    return false;
#endif
}

void HomePage::ButtonGoTrain() {
    if (BottomType && BottomType->ToggleTrain) BottomType->ToggleTrain->SetIsOn(true);
}

void HomePage::InitPopupToday() {
    std::tm today = platform::Application::LocalTime();
    std::string yesterday = DayKey(DayBefore(today));
    if (PlayerPrefs::HasKey(yesterday)) PlayerPrefs::DeleteKey(yesterday);
    // A missing key reads as 0, so the pop-up shows until ButtonPopupToday stores 1 for today.
    if (PopupToday) PopupToday->SetActive(PlayerPrefs::GetInt(DayKey(today), 0) == 0);
    if (PopupToday && PopupToday->activeSelf()) ObjectSetActive::Join(PopupToday);
}

void HomePage::ButtonPopupToday(platform::Ref<platform::Toggle> toggle) {
    if (!toggle) return;
    // Switching the toggle off again stores 0, which lets the pop-up return the same day.
    PlayerPrefs::SetInt(TodayKey(), toggle->isOn ? 1 : 0);
}

void HomePage::InitTextSet() {
    if (ButtonTextPhone) ButtonTextPhone->text = IsPhoneDevice() ? "呼叫" : "复制";
}

void HomePage::ButtonPhone(std::string phone) {
    if (phone.empty()) phone = HttpsConfig::ServicePhone();
    if (IsPhoneDevice()) {
        platform::Application::OpenURL("tel:" + phone);
    } else {
        platform::Application::SetClipboard(phone);
    }
    platform::Log::Info("手机号:" + phone);
}

void HomePage::OpenDrawClassURL() {
    platform::Application::OpenURL(HttpsConfig::PickUpUrl());
    CommonTools::WarningTip(GameConst::Home_TrialClass1);
}

void HomePage::OpenWeiXinURL(std::string url) {
    OpenWeiXin(url);
}

void HomePage::OpenWeiXin(const std::string& url) {
    platform::Application::OpenURL(url.empty() ? HttpsConfig::WeChatUrl() : url);
    CommonTools::WarningTip(GameConst::Home_TrialClass4);
}

TERVANE_COMPONENT(HomePage);
