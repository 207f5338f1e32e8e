/*
 * Answers table lookups for the hyperopia drill, computes the size of its pictures and keeps its
 * history in the player preferences. Lookups go by the caption texts held in a record, so a
 * caption must match its table entry exactly. Both reading and saving the history pass through
 * ReadStored, which moves an unreadable text aside before anything else can overwrite it.
 */
#include "eyetests/hyperopia/QH_Tool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/ResourceStatic.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/reflect/JsonUtility.h"

using platform::Log;
using platform::PlayerPrefs;

namespace {

// One acuity level: the caption records carry, its decimal acuity and the number of pictures for
// that level.
struct AcuityRow {
    const char* label;
    float acuity;
    int32_t pictures;
};

// Labels with full-width parentheses; the number in them is the five-point value of the decimal acuity.
constexpr AcuityRow kAcuity[] = {
    {"0.1（4.0）", 0.1f, 2},   {"0.12（4.1）", 0.12f, 2}, {"0.15（4.2）", 0.15f, 2}, {"0.2（4.3）", 0.2f, 3},
    {"0.25（4.4）", 0.25f, 3}, {"0.3（4.5）", 0.3f, 3},   {"0.4（4.6）", 0.4f, 4},   {"0.5（4.7）", 0.5f, 4},
    {"0.6（4.8）", 0.6f, 5},   {"0.8（4.9）", 0.8f, 5},   {"1.0（5.0）", 1.0f, 6},   {"1.2（5.1）", 1.2f, 6},
    {"1.5（5.2）", 1.5f, 7},
};

// Compares the whole caption, full-width parentheses included. The pointer leads into the constant
// table and so stays valid; null means an unknown caption, which the callers turn into 0.
const AcuityRow* FindAcuity(std::string_view label) {
    for (const auto& row : kAcuity)
        if (label == row.label) return &row;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& QH_Tool::AcuityLabels() {
    // Built from kAcuity on the first call and shared afterwards, so the captions offered and the
    // captions looked up cannot drift apart.
    static const std::vector<std::string> labels = [] {
        std::vector<std::string> out;
        for (const auto& row : kAcuity)
            out.emplace_back(row.label);
        return out;
    }();
    return labels;
}

const std::vector<std::string>& QH_Tool::DistanceLabels() {
    static const std::vector<std::string> labels = {"一米（小）", "二米（中）", "三米（大）"};
    return labels;
}

std::string QH_Tool::GetSkinName(int32_t VersionDropdown) {
    switch (VersionDropdown) {
        case 0:
            return "standard";
        case 1:
            return "graph";
        case 2:
            return "fruits";
        case 3:
            return "alphanumeric";
        case 4:
            return "ctable";
        case 5:
            return "concavetable";
        default:
            return "请检查数据";
    }
}

std::string QH_Tool::GetSkinPath(int32_t VersionDropdown) {
    return ResourceStatic::StreamingAssets::HYPEROPIA() + GetSkinName(VersionDropdown);
}

// An unknown chart kind has pace 0.
int32_t QH_Tool::GetSkinTime(int32_t VersionDropdown) {
    switch (VersionDropdown) {
        case 0:
        case 4:
        case 5:
            return 3;
        case 1:
        case 2:
        case 3:
            return 5;
        default:
            return 0;
    }
}

// The distance in centimetres, the unit the size formula needs. The one-metre caption has no test
// of its own: it and any unknown text give 100.
float QH_Tool::GetDistanceDate(std::string_view DistanceDropdown) {
    if (DistanceDropdown == "二米（中）") return 200.0f;
    if (DistanceDropdown == "三米（大）") return 300.0f;
    return 100.0f;
}

float QH_Tool::GetEyeDate(const QH_Data& data) {
    const AcuityRow* row = FindAcuity(data.PlanDropdown);
    return row ? row->acuity : 0.0f;
}

int32_t QH_Tool::GeTLoadNumber(const QH_Data& data) {
    const AcuityRow* row = FindAcuity(data.PlanDropdown);
    return row ? row->pictures : 0;
}

float QH_Tool::GetEyeSizeTexture(const QH_Data& data) {
    const float distance = GetDistanceDate(data.DistanceDropdown);
    const float acuity = GetEyeDate(data);
    // A label outside the table has no size; a zero side is shown as nothing instead of an infinite one.
    if (acuity <= 0) return 0;
    // 1/A minutes of arc in radians; five times its tangent at the distance is the optotype's height in
    // centimetres, and 4.363335 cm (the 0.1 optotype at 3 m) is drawn 750 units tall. Every step in
    // 32-bit floats, in the order written.
    const float angle = (1.0f / acuity) / 60.0f * 0.017453292f;
    // The tangent is taken in double and rounded back to float at once. For acuity 0.1 the angle
    // is 10 / 60 degrees, about 0.002909 radians; at 300 cm that makes 4.3633 cm and so 750 units,
    // at 100 cm about 250.
    const float tangent = static_cast<float>(std::tan(static_cast<double>(angle)));
    return distance * tangent * 5.0f / 4.363335f * 750.0f;
}

std::string QH_Tool::GetDateTime() {
    const std::tm now = platform::Application::LocalTime();
    // tm_mon counts from 0, hence the + 1. The stamp carries no year and ends in a space, as in
    // "03/07 09:05 ".
    const int hour = now.tm_hour, minute = now.tm_min, month = now.tm_mon + 1, day = now.tm_mday;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d ", month, day, hour, minute);
    return text;
}

std::optional<QH_Response> QH_Tool::ParseHistory(std::string_view text) {
    if (text.empty()) return std::nullopt;
    QH_Response response;
    if (!platform::JsonUtility::FromJson(text, response)) return std::nullopt;
    return response;
}

std::optional<QH_Response> QH_Tool::ReadStored() {
    const std::string text = PlayerPrefs::GetString(HistoryKey, "");
    if (text.empty()) return std::nullopt;
    if (auto response = ParseHistory(text)) return response;
    // Set aside under the first free key, so that a second fault does not overwrite the first one.
    std::string aside = UnreadableHistoryKey;
    // Tries the plain key first, then the same key with ".2", ".3" and so on until one is free.
    for (int n = 2; PlayerPrefs::HasKey(aside); ++n)
        aside = std::string(UnreadableHistoryKey) + "." + std::to_string(n);
    PlayerPrefs::SetString(aside, text);
    // With the key gone, the next read finds an empty history and does not set the same text aside
    // again.
    PlayerPrefs::DeleteKey(HistoryKey);
    Log::Warning("远视量化历史记录无法读取，已另存到 " + aside + "（" + std::to_string(text.size()) +
                 " 字节），从空记录开始");
    return std::nullopt;
}

std::vector<QH_Data> QH_Tool::GetPrefsData() {
    auto stored = ReadStored();
    if (!stored) return {};
    return std::move(stored->Datas);
}

void QH_Tool::SetPrefsData(const std::vector<QH_Data>& Datas) {
    // Read before the write below, both to carry the old records over and to have an unreadable
    // text moved aside before its key is overwritten.
    auto stored = ReadStored();
    QH_Response history;
    // New records go first and the total stays within MaxHistory. With 3 new and 199 old ones,
    // batch is 3 and keep is min(199, 197) = 197, so the two at the end of the old list drop out.
    const size_t batch = std::min(Datas.size(), static_cast<size_t>(MaxHistory));
    history.Datas.assign(Datas.begin(), Datas.begin() + static_cast<std::ptrdiff_t>(batch));
    if (stored) {
        auto& old = stored->Datas;
        const size_t keep = std::min(old.size(), static_cast<size_t>(MaxHistory) - batch);
        history.Datas.insert(history.Datas.end(), std::make_move_iterator(old.begin()),
                             std::make_move_iterator(old.begin() + static_cast<std::ptrdiff_t>(keep)));
    }
    PlayerPrefs::SetString(HistoryKey, platform::JsonUtility::ToJson(history));
    if (!history.Datas.empty()) Log::Info(history.Datas.front().DateTime);
}
