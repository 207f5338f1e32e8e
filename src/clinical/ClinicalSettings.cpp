/*
 * Keeps the clinical choices as PlayerPrefs entries and caches nothing, so a getter reflects what
 * is stored at that moment. Getters check what they read and fall back to a default, or to no
 * value for the display scale, so a damaged entry does not reach callers as an odd number.
 * DoseGoal and SymptomCheck add treatment mode to their own switch, and InUse builds on the other
 * getters.
 */
#include "clinical/ClinicalSettings.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/prefs/PlayerPrefs.h"

using platform::PlayerPrefs;

namespace {

// These names identify entries already stored on devices; renaming one makes its setting read as
// absent.
constexpr const char* kPxPerMm = "ClinicalPxPerMm";
constexpr const char* kRedLens = "ClinicalRedLens";
constexpr const char* kLayerMaxRed = "ClinicalLayerMaxRed";
constexpr const char* kLayerMaxBlue = "ClinicalLayerMaxBlue";
constexpr const char* kTreatment = "ClinicalTreatment";
constexpr const char* kWeakerEye = "ClinicalWeakerEye";
constexpr const char* kDoseGoal = "ClinicalDoseGoal";
constexpr const char* kSymptomCheck = "ClinicalSymptomCheck";
constexpr const char* kGoalMinutes = "ClinicalGoalMinutes";
constexpr const char* kStepPoints = "ClinicalStepPoints";

// Floats are stored as text; a damaged entry reads as absent.
std::optional<float> ReadFloat(const char* key) {
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
    const std::string text = PlayerPrefs::GetString(key);
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "4.5mm" stops at the m and reads as absent.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

void WriteFloat(const char* key, float value) {
    char buffer[32];
    // to_chars writes text that from_chars reads back as the same float, whatever the locale. It
    // adds no terminating zero, so the string is cut at end.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec == std::errc()) PlayerPrefs::SetString(key, std::string(buffer, end));
}

float Intensity(const char* key) {
    const auto value = ReadFloat(key);
    // A missing, damaged or out-of-range entry means full intensity.
    return value && *value >= 0 && *value <= 1 ? *value : 1.0f;
}

Eye ReadEye(const char* key) {
    // The enum's numbers are what is stored, so they must not change; anything but 1 reads as
    // left.
    return PlayerPrefs::GetInt(key, 0) == 1 ? Eye::Right : Eye::Left;
}

}  // namespace

std::optional<float> ClinicalSettings::PxPerMm() {
    const auto value = ReadFloat(kPxPerMm);
    // The range is checked on reading too, so a stored 0.5 counts as uncalibrated.
    if (!value || *value < 1 || *value > 40) return std::nullopt;
    return value;
}

bool ClinicalSettings::SetPxPerMm(float pxPerMm) {
    // NaN would slip past both comparisons, hence the isfinite test. A refused value leaves the
    // earlier calibration in place.
    if (!std::isfinite(pxPerMm) || pxPerMm < 1 || pxPerMm > 40) return false;
    WriteFloat(kPxPerMm, pxPerMm);
    return true;
}

void ClinicalSettings::ClearPxPerMm() {
    PlayerPrefs::DeleteKey(kPxPerMm);
}

Eye ClinicalSettings::RedLens() {
    return ReadEye(kRedLens);
}

void ClinicalSettings::SetRedLens(Eye eye) {
    PlayerPrefs::SetInt(kRedLens, static_cast<int>(eye));
}

float ClinicalSettings::LayerMaxRed() {
    return Intensity(kLayerMaxRed);
}

float ClinicalSettings::LayerMaxBlue() {
    return Intensity(kLayerMaxBlue);
}

void ClinicalSettings::SetLayerMaxRed(float intensity) {
    // Finite values are clamped, not refused: 1.2 is stored as 1. NaN and infinity leave the entry
    // as it was.
    if (std::isfinite(intensity)) WriteFloat(kLayerMaxRed, std::clamp(intensity, 0.0f, 1.0f));
}

void ClinicalSettings::SetLayerMaxBlue(float intensity) {
    if (std::isfinite(intensity)) WriteFloat(kLayerMaxBlue, std::clamp(intensity, 0.0f, 1.0f));
}

bool ClinicalSettings::Treatment() {
    return PlayerPrefs::GetInt(kTreatment, 0) == 1;
}

void ClinicalSettings::SetTreatment(bool on) {
    // Only this key is written. The goal and symptom switches keep their own stored values, which
    // apply again once treatment mode is off.
    PlayerPrefs::SetInt(kTreatment, on ? 1 : 0);
}

Eye ClinicalSettings::WeakerEye() {
    return ReadEye(kWeakerEye);
}

void ClinicalSettings::SetWeakerEye(Eye eye) {
    PlayerPrefs::SetInt(kWeakerEye, static_cast<int>(eye));
}

bool ClinicalSettings::DoseGoal() {
    return Treatment() || PlayerPrefs::GetInt(kDoseGoal, 0) == 1;
}

void ClinicalSettings::SetDoseGoal(bool on) {
    PlayerPrefs::SetInt(kDoseGoal, on ? 1 : 0);
}

bool ClinicalSettings::SymptomCheck() {
    return Treatment() || PlayerPrefs::GetInt(kSymptomCheck, 0) == 1;
}

void ClinicalSettings::SetSymptomCheck(bool on) {
    PlayerPrefs::SetInt(kSymptomCheck, on ? 1 : 0);
}

int ClinicalSettings::GoalMinutes() {
    const int minutes = PlayerPrefs::GetInt(kGoalMinutes, kGoalMinutesDefault);
    // An entry out of range gives the default, not the nearest limit: 200 reads as 30.
    return minutes >= kGoalMinutesMin && minutes <= kGoalMinutesMax ? minutes : kGoalMinutesDefault;
}

bool ClinicalSettings::SetGoalMinutes(int minutes) {
    if (minutes < kGoalMinutesMin || minutes > kGoalMinutesMax) return false;
    PlayerPrefs::SetInt(kGoalMinutes, minutes);
    return true;
}

int ClinicalSettings::StepPoints() {
    const int points = PlayerPrefs::GetInt(kStepPoints, kStepPointsDefault);
    // A stored 7 reads as 5, so callers see only 0, 5 or 10.
    return points == 0 || points == 5 || points == 10 ? points : kStepPointsDefault;
}

bool ClinicalSettings::SetStepPoints(int points) {
    if (points != 0 && points != 5 && points != 10) return false;
    PlayerPrefs::SetInt(kStepPoints, points);
    return true;
}

bool ClinicalSettings::InUse() {
    // PxPerMm() counts as true when a calibration exists. The chosen eyes, goal minutes and step
    // size play no part, so changing only those does not count as use.
    return Treatment() || DoseGoal() || SymptomCheck() || PxPerMm() || LayerMaxRed() < 1 ||
           LayerMaxBlue() < 1;
}

std::string ClinicalSettings::EyeName(Eye eye) {
    return eye == Eye::Right ? "right" : "left";
}

std::optional<Eye> ClinicalSettings::ParseEye(const std::string& name) {
    // The match is exact, so "Left" gives no eye.
    if (name == "left") return Eye::Left;
    if (name == "right") return Eye::Right;
    return std::nullopt;
}

std::string ClinicalSettings::EyeCaption(Eye eye) {
    return eye == Eye::Right ? "右眼" : "左眼";
}
