#pragma once
// One generated arithmetic question, shaped like a text game's content item: the full equation is the
// puzzle and its answer, `connet` describes the stage's range and `provenance` is the hint with the
// result replaced by a question mark.
#include <string>

struct ShuXueClass {
    std::string name;
    std::string connet;
    std::string provenance;

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("connet", connet);
        v("provenance", provenance);
    }
};
