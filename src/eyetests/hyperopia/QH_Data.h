#pragma once
// One record of the hyperopia drill's history: one acuity level of one drill, with the captions the drill
// was configured with, the three counts and the date stamp of when the level was first shown. The field
// order is the order of the keys in the stored history.
#include <cstdint>
#include <string>

struct QH_Data {
    std::string VersionDropdown;
    std::string DistanceDropdown;
    std::string PlanDropdown;
    std::string EyeDropdown;
    std::string EyeDistanceDropdown;
    int32_t TextureCount = 0;
    int32_t TrueCount = 0;
    int32_t FalseCount = 0;
    std::string DateTime;

    template <class V>
    void Reflect(V& v) {
        v("VersionDropdown", VersionDropdown);
        v("DistanceDropdown", DistanceDropdown);
        v("PlanDropdown", PlanDropdown);
        v("EyeDropdown", EyeDropdown);
        v("EyeDistanceDropdown", EyeDistanceDropdown);
        v("TextureCount", TextureCount);
        v("TrueCount", TrueCount);
        v("FalseCount", FalseCount);
        v("DateTime", DateTime);
    }
};
