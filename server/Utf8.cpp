#include "Utf8.h"

#include <nlohmann/json.hpp>

bool Utf8::Valid(std::string_view text) {
    // nlohmann's serializer runs a full UTF-8 decoder and refuses what it cannot encode as JSON text.
    try {
        (void)nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

size_t Utf8::Length(std::string_view text) {
    size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}
