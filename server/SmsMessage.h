#pragma once
// One verification text to a phone: the number, the code's purpose ("1" login or registration, "2" password
// reset) and the code itself.
#include <string>

struct SmsMessage {
    std::string phone;
    std::string type;
    std::string code;
};
