/*
 * Stores self-test results under today's day number and reduces acuity rows to one per eye and
 * day. Both recorders return without storing while ClinicalSettings::InUse() is false.
 * BestPerEyeAndDay works only on the rows it is given.
 */
#include "clinical/ClinicalResults.h"

#include <map>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"

void ClinicalResults::RecordStrabismus(const std::string& leftDirection, const std::string& leftDegree,
                                       const std::string& rightDirection, const std::string& rightDegree) {
    if (!ClinicalSettings::InUse()) return;
    ClinicalStore::Get().AddStrabismus(
        {ClinicalClock::Today(), leftDirection, leftDegree, rightDirection, rightDegree});
}

void ClinicalResults::RecordAcuity(const std::vector<AcuityResult>& levels) {
    if (!ClinicalSettings::InUse()) return;
    const int today = ClinicalClock::Today();
    // Each level is copied, so the day can be set without touching the caller's list. The date was
    // read once, so a batch shares one day even across midnight.
    for (AcuityResult level : levels) {
        level.day = today;
        ClinicalStore::Get().AddAcuity(level);
    }
}

std::vector<ClinicalResults::EyeDay> ClinicalResults::BestPerEyeAndDay(
    const std::vector<AcuityResult>& results) {
    std::map<std::pair<std::string, int>, EyeDay> best;
    for (const auto& r : results) {
        // A tie does not count: 3 right and 3 wrong is passed over.
        if (r.right <= r.wrong || r.acuity <= 0) continue;
        auto& b = best[{r.eye, r.day}];
        // A new entry starts at acuity 0, so the first row that gets here is taken. Of equal
        // acuities the earlier row stays.
        if (r.acuity > b.acuity) b = {r.eye, r.day, r.acuity, r.level};
    }
    std::vector<EyeDay> out;
    // The map's key order sorts the output by eye caption, then by day.
    for (auto& [key, value] : best)
        out.push_back(value);
    return out;
}
