/*
 * The text is picked each time OnEnable runs, not while the component stays enabled.
 */
#include "clinical/CalibrationBadge.h"

#include "clinical/ClinicalSettings.h"

void CalibrationBadge::OnEnable() {
    if (Label) Label->text = ClinicalSettings::PxPerMm() ? "已校准" : "未校准";
}

TERVANE_COMPONENT(CalibrationBadge);
