#pragma once
// The strabismus self-test's result as it is logged: the readings as decimal text and the labels shown, in
// this key order. The two direction keys are spelt "Ey" on purpose: readers of the log rely on them.
#include <string>

struct SSConfig {
    std::string RightEyeTime;
    std::string RightEyeButton;
    std::string RightEyDirection;
    std::string RightEyeDegree;
    std::string LeftEyeTime;
    std::string LeftEyeButton;
    std::string LeftEyDirection;
    std::string LeftEyeDegree;

    template <class V>
    void Reflect(V& v) {
        v("RightEyeTime", RightEyeTime);
        v("RightEyeButton", RightEyeButton);
        v("RightEyDirection", RightEyDirection);
        v("RightEyeDegree", RightEyeDegree);
        v("LeftEyeTime", LeftEyeTime);
        v("LeftEyeButton", LeftEyeButton);
        v("LeftEyDirection", LeftEyDirection);
        v("LeftEyeDegree", LeftEyeDegree);
    }
};
