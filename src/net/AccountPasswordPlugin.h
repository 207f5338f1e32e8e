/*
 * Holds two login strings that Reflect names to a visitor, phone first.
 */
#pragma once
// Body of "/login".
#include <string>

struct AccountPasswordPlugin {
    std::string phone;
    std::string password;

    template <class V>
    void Reflect(V& v) {
        v("phone", phone);
        v("password", password);
    }
};
