#pragma once
// The development sender: writes each code to the server's log and keeps the newest text per number in an
// outbox that `GET /dev/sms` reads, so a developer or a test can log in without a phone.
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "SmsSender.h"

class DevSmsSender : public SmsSender {
  public:
    explicit DevSmsSender(std::ostream& log);

    bool Send(const SmsMessage& message) override;
    std::optional<SmsMessage> Newest(const std::string& phone) const;

  private:
    std::ostream& _log;
    mutable std::mutex _mutex;
    std::map<std::string, SmsMessage> _outbox;  // by phone
};
