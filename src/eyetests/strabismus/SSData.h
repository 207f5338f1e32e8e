#pragma once
// The strabismus self-test's readings, kept for the whole run of the app: per eye the clock hour of the
// direction phase and the number of the level phase; -1 while not measured. Only a confirmed result (or a
// restart of the test) clears them, so a trip to the home page and back keeps them.
#include <cstdint>

struct SSData {
    static inline int32_t EyeLeftTime = -1;
    static inline int32_t EyeRightTime = -1;
    static inline int32_t EyeLeftNumber = -1;
    static inline int32_t EyeRightNumber = -1;

    static void Clear() {
        EyeLeftTime = -1;
        EyeRightTime = -1;
        EyeLeftNumber = -1;
        EyeRightNumber = -1;
    }
};
