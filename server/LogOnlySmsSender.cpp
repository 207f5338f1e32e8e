/*
 * Writes a log line in place of sending a text and reports success, holding a mutex so that lines
 * from several threads do not mix.
 */
#include "LogOnlySmsSender.h"

LogOnlySmsSender::LogOnlySmsSender(std::ostream& log) : _log(log) {}

bool LogOnlySmsSender::Send(const SmsMessage& message) {
    std::lock_guard lock(_mutex);
    _log << "SMS sent to " << MaskPhone(message.phone) << std::endl;
    return true;
}

std::string LogOnlySmsSender::MaskPhone(const std::string& phone) {
    // From 8 characters on, at least one star stands between the kept ends.
    if (phone.size() < 8) return std::string(phone.size(), '*');
    std::string masked = phone.substr(0, 3);
    masked.append(phone.size() - 7, '*');
    masked.append(phone.substr(phone.size() - 4));
    return masked;
}
