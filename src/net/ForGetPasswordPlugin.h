#pragma once
// Body of "/forget_password": sets a new password with a reset code.
#include <string>

struct ForGetPasswordPlugin {
    std::string code;
    std::string phone;
    std::string password;

    template <class V>
    void Reflect(V& v) {
        v("code", code);
        v("phone", phone);
        v("password", password);
    }
};
