#include "platform/reflect/Reflect.h"

#include <algorithm>
#include <cstdio>

namespace platform {

void ReportUnknownKeys(const Json& in, const std::vector<std::string>& consumed,
                       std::initializer_list<std::string_view> alsoAllowed, FieldContext& ctx) {
    for (auto& [key, value] : in.items()) {
        (void)value;
        if (std::find(consumed.begin(), consumed.end(), key) != consumed.end()) continue;
        if (std::find(alsoAllowed.begin(), alsoAllowed.end(), key) != alsoAllowed.end()) continue;
        ctx.Error("unknown field '" + key + "'");
    }
}

void Codec<Color>::Load(const Json& j, Color& c, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        unsigned r = 0, g = 0, b = 0, a = 255;
        int n = 0;
        if (s.size() == 7 || s.size() == 9) {
            n = s.size() == 7 ? std::sscanf(s.c_str(), "#%02x%02x%02x", &r, &g, &b)
                              : std::sscanf(s.c_str(), "#%02x%02x%02x%02x", &r, &g, &b, &a);
        }
        if (n < 3) {
            ctx.Error("expected a colour like #rrggbb or #rrggbbaa");
            return;
        }
        c = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        ctx.Error("expected a colour [r,g,b,a] or \"#rrggbb\"");
        return;
    }
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            ctx.Error("expected numbers in the colour");
            return;
        }
        f[i] = j[i].get<float>();
    }
    c = {f[0], f[1], f[2], f[3]};
}

}  // namespace platform
