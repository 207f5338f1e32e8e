#pragma once
// What the parent report shows, read from the records: the child's nickname, the last 28 days, the daily
// play time against the goal, the hyperopia drill's best level per eye and day, the strabismus self-test's
// results, the contrast curve while treatment mode is on, and the symptom notes.
#include <map>
#include <string>
#include <vector>

#include "clinical/ClinicalResults.h"
#include "clinical/ClinicalStore.h"

struct ReportData {
    static constexpr int kDays = 28;

    std::string nickname;
    int fromDay = 0, toDay = 0;
    int goalMinutes = 30;
    std::map<int, double> doseSeconds;
    std::vector<ClinicalResults::EyeDay> acuity;
    std::vector<StrabismusResult> strabismus;
    bool treatment = false;
    std::map<int, int> contrast;
    std::vector<std::string> symptomNotes;

    static ReportData Collect();
    // "2027-02-05 至 2027-03-04"
    std::string DateRange() const;
    // The last results per eye, one line each.
    std::vector<std::string> LastResults() const;
};
