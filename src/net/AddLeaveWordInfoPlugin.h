#pragma once
// Body of "/add_leave_word_info": a feedback message.
#include <string>

struct AddLeaveWordInfoPlugin {
    std::string content;

    template <class V>
    void Reflect(V& v) {
        v("content", content);
    }
};
