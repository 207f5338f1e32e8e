#pragma once
// The stored history of the hyperopia drill: its records, newest first.
#include <vector>

#include "eyetests/hyperopia/QH_Data.h"

struct QH_Response {
    std::vector<QH_Data> Datas;

    template <class V>
    void Reflect(V& v) {
        v("Datas", Datas);
    }
};
