#pragma once
// Body of "/code_register_login": deviceType carries the device report, itself JSON, as one string.
#include <string>

struct RegistrLoginPlugin {
    std::string phone;
    std::string code;
    std::string userType;
    std::string deviceType;

    template <class V>
    void Reflect(V& v) {
        v("phone", phone);
        v("code", code);
        v("userType", userType);
        v("deviceType", deviceType);
    }
};
