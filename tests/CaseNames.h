#pragma once
// Names for the cases of parameterised tests, so that test lists, ctest and failures say which case ran
// instead of "/3" and a byte dump of the parameter. A case record with a `name` field also gets a
// `PrintTo` beside it (in its own namespace, where GoogleTest looks for it).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test {

// A test name made from any text: ASCII letters and digits stay, every run of other bytes becomes one
// '_', and the empty text is "Empty". Two cases that come out the same stop the run at start-up.
inline std::string CaseName(std::string_view text) {
    std::string name;
    bool gap = false;
    for (char c : text) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (keep) {
            name += c;
        } else if (!gap) {
            name += '_';
        }
        gap = !keep;
    }
    return name.empty() ? std::string("Empty") : name;
}

// Name generator for case records with a `name` field.
struct ByName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.name);
    }
};

// Name generator for cases that are texts themselves.
struct ByText {
    template <class Text>
    std::string operator()(const ::testing::TestParamInfo<Text>& info) const {
        return CaseName(info.param);
    }
};

}  // namespace test
