/*
 * Percent-encodes text through libcurl; query values, path segments and form fields all go through
 * the same Escape and so follow one rule.
 */
#include "platform/web/Url.h"

#include <curl/curl.h>

#include <climits>
#include <memory>

namespace platform {

std::string Url::Escape(std::string_view text) {
    // curl_easy_escape takes length 0 as "measure with strlen", and a string_view need not end in
    // a NUL.
    if (text.empty()) return {};
    if (text.size() > static_cast<size_t>(INT_MAX)) return {};
    // Since libcurl 7.82 the handle argument is unused; escaping needs no transfer.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    return escaped ? std::string(escaped.get()) : std::string{};
}

std::string Url::EscapeQueryValue(std::string_view value) {
    return Escape(value);
}

std::string Url::EscapePathSegment(std::string_view segment) {
    return Escape(segment);
}

std::string Url::EncodeForm(const std::map<std::string, std::string>& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        // Only a non-empty result gets the separator: {"a": "1 2", "b": "&"} gives
        // "a=1%202&b=%26".
        if (!out.empty()) out += '&';
        out += Escape(key);
        out += '=';
        out += Escape(value);
    }
    return out;
}

}  // namespace platform
