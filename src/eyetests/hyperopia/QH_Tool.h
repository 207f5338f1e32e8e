#pragma once
// The hyperopia test's fixed tables (chart kinds and their pace, test distances, acuity levels, pictures
// per level, picture sizes), its date stamp, and the stored drill history under "QH_HistoryData".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "eyetests/hyperopia/QH_Data.h"
#include "eyetests/hyperopia/QH_Response.h"

class QH_Tool {
  public:
    static constexpr const char* HistoryKey = "QH_HistoryData";
    // Where a stored history that could not be read is kept, so that a fault never loses it silently.
    static constexpr const char* UnreadableHistoryKey = "QH_HistoryData_Unreadable";
    static constexpr int32_t MaxHistory = 200;

    // The 13 acuity labels, from the largest optotype to the smallest: the order the drill walks them.
    static const std::vector<std::string>& AcuityLabels();
    static const std::vector<std::string>& DistanceLabels();

    static std::string GetSkinName(int32_t VersionDropdown);
    static std::string GetSkinPath(int32_t VersionDropdown);
    static int32_t GetSkinTime(int32_t VersionDropdown);
    static float GetEyeDate(const QH_Data& data);
    static int32_t GeTLoadNumber(const QH_Data& data);
    static float GetEyeSizeTexture(const QH_Data& data);
    static std::string GetDateTime();

    static void SetPrefsData(const std::vector<QH_Data>& Datas);
    static std::vector<QH_Data> GetPrefsData();

    // The stored text read as a history; nothing for an empty text or one that is no history.
    static std::optional<QH_Response> ParseHistory(std::string_view text);

  private:
    static float GetDistanceDate(std::string_view DistanceDropdown);
    // The stored history; an unreadable text is moved aside (and logged without its content) first.
    static std::optional<QH_Response> ReadStored();
};
