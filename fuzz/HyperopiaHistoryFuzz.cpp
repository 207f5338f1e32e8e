// The hyperopia drill's stored history, as the drill reads it back and adds to it: a text that is no
// history is set aside whole, a history is read, its records sized, and a new drill's records stored
// in front of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "eyetests/hyperopia/QH_Tool.h"
#include "platform/prefs/PlayerPrefs.h"

using platform::PlayerPrefs;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetString(QH_Tool::HistoryKey, text);

    const auto parsed = QH_Tool::ParseHistory(text);
    const std::vector<QH_Data> read = QH_Tool::GetPrefsData();
    if (parsed) {
        FUZZ_CHECK(read.size() == parsed->Datas.size());
    } else {
        FUZZ_CHECK(read.empty());
        if (!text.empty()) {
            // Nothing is lost: the unreadable text is kept as it was.
            FUZZ_CHECK(!PlayerPrefs::HasKey(QH_Tool::HistoryKey));
            FUZZ_CHECK(PlayerPrefs::GetString(QH_Tool::UnreadableHistoryKey) == text);
        }
    }
    for (const QH_Data& record : read) {
        (void)QH_Tool::GetEyeDate(record);
        (void)QH_Tool::GeTLoadNumber(record);
        (void)QH_Tool::GetEyeSizeTexture(record);
    }

    // A new drill's records go in front, and the whole stays readable and within its bound.
    std::vector<QH_Data> drill(read.begin(),
                               read.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(read.size(), 3)));
    drill.push_back(QH_Data{"标准视力表", "三米（大）", "0.1（4.0）", "左眼", "三米（大）", 4, 3, 1,
                            QH_Tool::GetDateTime()});
    QH_Tool::SetPrefsData(drill);
    const auto stored = QH_Tool::ParseHistory(PlayerPrefs::GetString(QH_Tool::HistoryKey));
    FUZZ_CHECK(stored);
    FUZZ_CHECK(stored->Datas.size() ==
               std::min<size_t>(drill.size() + (parsed ? read.size() : 0), QH_Tool::MaxHistory));
    return 0;
}
