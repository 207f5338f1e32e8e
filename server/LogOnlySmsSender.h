#pragma once
// The sender of a server started without --dev: there is no SMS gateway here, so it only logs that a text
// went out, with the number masked and never the code.
#include <mutex>
#include <ostream>
#include <string>

#include "SmsSender.h"

class LogOnlySmsSender : public SmsSender {
  public:
    explicit LogOnlySmsSender(std::ostream& log);

    bool Send(const SmsMessage& message) override;
    // "13812341234" -> "138****1234"; numbers too short to mask keep nothing but their length.
    static std::string MaskPhone(const std::string& phone);

  private:
    std::ostream& _log;
    std::mutex _mutex;
};
