#pragma once
// Body of "/add_leave_word_info": a feedback message.
#include <cstddef>
#include <string>

struct AddLeaveWordInfoPlugin {
    std::string content;

    template <class V>
    void Reflect(V& v) {
        v("content", content);
    }
};

// The most a feedback's attached archive may be: in base64, with the message, it stays within the
// server's 64 KiB request limit. The server refuses larger ones.
inline constexpr std::size_t kMaxFeedbackAttachmentBytes = 40 * 1024;

// The same with the diagnostics console's support archive attached (base64 of the zip). The server takes
// the extra field as an option; without it the body is the plain one above.
struct AddLeaveWordInfoWithAttachmentPlugin {
    std::string content;
    std::string attachment;

    template <class V>
    void Reflect(V& v) {
        v("content", content);
        v("attachment", attachment);
    }
};
