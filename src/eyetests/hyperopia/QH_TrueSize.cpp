/*
 * Works out how large a record's optotype must be drawn for its distance and acuity. Pixels needs
 * a calibration and a known acuity caption; Side falls back to the drill's own size when either is
 * lacking. Allows runs the same calculation over a list of levels and shows a message for the
 * first one that does not fit.
 */
#include "eyetests/hyperopia/QH_TrueSize.h"

#include "clinical/ClinicalSettings.h"
#include "clinical/TrueSize.h"
#include "eyetests/hyperopia/QH_Tool.h"
#include "platform/object/GameObject.h"

double QH_TrueSize::DistanceMm(const std::string& DistanceDropdown) {
    const auto& labels = QH_Tool::DistanceLabels();
    // The distance follows from the caption's place in the list: index 1, the two-metre caption,
    // gives 2000 mm. Reordering DistanceLabels would change the distances.
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i] == DistanceDropdown) return 1000.0 * static_cast<double>(i + 1);
    return 1000.0;
}

std::optional<int> QH_TrueSize::Pixels(const QH_Data& data) {
    const auto pxPerMm = ClinicalSettings::PxPerMm();
    const float acuity = QH_Tool::GetEyeDate(data);
    if (!pxPerMm || acuity <= 0) return std::nullopt;
    return TrueSize::Pixels(DistanceMm(data.DistanceDropdown), acuity, *pxPerMm);
}

float QH_TrueSize::Side(const QH_Data& data) {
    if (auto pixels = Pixels(data)) return TrueSize::CanvasUnits(*pixels);
    return QH_Tool::GetEyeSizeTexture(data);
}

void QH_TrueSize::Start() {
    if (Text_TooBig) Text_TooBig->gameObject()->SetActive(false);
}

bool QH_TrueSize::Allows(const QH_Data& first, const std::vector<std::string>& levels) {
    for (const auto& level : levels) {
        // A copy of the record with the level swapped in, so the caller's record stays as it is.
        QH_Data probe = first;
        probe.PlanDropdown = level;
        const auto pixels = Pixels(probe);
        if (!pixels || TrueSize::Fits(*pixels)) continue;
        if (Text_TooBig) {
            Text_TooBig->text = "视力" + level + "在" + first.DistanceDropdown + "需要" +
                                std::to_string(*pixels) + "像素高，超出屏幕，请选择更近的距离或更小的视标";
            Text_TooBig->gameObject()->SetActive(true);
            // Stops the pending hide of an earlier message, which would otherwise cut this one
            // short.
            if (_hide) StopCoroutine(*_hide);
            _hide = StartCoroutine(HideLater(), "HideLater");
        }
        return false;
    }
    return true;
}

platform::Coroutine QH_TrueSize::HideLater() {
    co_await platform::WaitForSeconds{3};
    if (Text_TooBig) Text_TooBig->gameObject()->SetActive(false);
}

TERVANE_COMPONENT(QH_TrueSize);
