#include "DevSmsSender.h"

DevSmsSender::DevSmsSender(std::ostream& log) : _log(log) {}

bool DevSmsSender::Send(const SmsMessage& message) {
    std::lock_guard lock(_mutex);
    _outbox[message.phone] = message;
    // Development only: without --dev the server uses a sender that never sees the log with a code.
    _log << "dev sms: to " << message.phone << " type " << message.type << " code " << message.code
         << std::endl;
    return true;
}

std::optional<SmsMessage> DevSmsSender::Newest(const std::string& phone) const {
    std::lock_guard lock(_mutex);
    auto it = _outbox.find(phone);
    if (it == _outbox.end()) return std::nullopt;
    return it->second;
}
