#pragma once
// The field-name JSON serializer for plain records: keys in declaration order, compact, UTF-8. Reading is
// lenient, as JSON from the network must be: unknown keys are ignored, missing ones keep their defaults,
// and a malformed text or a value of the wrong type gives false (and an error text) without throwing.
#include <string>
#include <string_view>

#include "platform/reflect/Reflect.h"

namespace platform {

class JsonUtility {
  public:
    template <Reflected T>
    static std::string ToJson(const T& record) {
        FieldContext ctx;
        return SaveFields(const_cast<T&>(record), ctx).dump(-1, ' ', false, Json::error_handler_t::replace);
    }

    template <Reflected T>
    static bool FromJson(std::string_view text, T& record, std::string* error = nullptr) {
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            if (error) *error = "not a JSON object";
            return false;
        }
        return FromJsonValue(j, record, error);
    }

    template <Reflected T>
    static bool FromJsonValue(const Json& j, T& record, std::string* error = nullptr) {
        FieldContext ctx;
        LoadFields(j, record, ctx);
        if (!ctx.errors.empty()) {
            if (error) *error = ctx.errors.front();
            return false;
        }
        return true;
    }

    // The generic reader and writer.
    static std::optional<Json> Parse(std::string_view text) {
        Json j = Json::parse(text, nullptr, false);
        if (j.is_discarded()) return std::nullopt;
        return j;
    }
    static std::string Write(const Json& value) {
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
};

}  // namespace platform
