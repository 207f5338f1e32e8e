#pragma once
// Body of "/send_code": type "1" asks for a login or registration code, "2" for a password-reset code.
#include <string>

struct SendCodePlugin {
    std::string phone;
    std::string type;

    template <class V>
    void Reflect(V& v) {
        v("phone", phone);
        v("type", type);
    }
};
