#pragma once
// The self-tests' results kept for the parent report: the strabismus self-test's labels per eye when the
// result is confirmed, and each acuity level of a hyperopia drill with its right and wrong answers. Kept
// only once the parent uses the clinical aids, so a device that never does writes nothing new.
#include <string>
#include <vector>

#include "clinical/ClinicalStore.h"

class ClinicalResults {
  public:
    static void RecordStrabismus(const std::string& leftDirection, const std::string& leftDegree,
                                 const std::string& rightDirection, const std::string& rightDegree);
    static void RecordAcuity(const std::vector<AcuityResult>& levels);

    // Per eye caption and day: the best (highest) acuity at which more answers were right than wrong.
    struct EyeDay {
        std::string eye;
        int day = 0;
        double acuity = 0;
        std::string level;
    };
    static std::vector<EyeDay> BestPerEyeAndDay(const std::vector<AcuityResult>& results);
};
