#pragma once
// Where verification codes go once they are issued. A real SMS gateway would be one more implementation;
// this server ships a development sender and one that only records that a text went out.
#include "SmsMessage.h"

class SmsSender {
  public:
    virtual ~SmsSender() = default;
    // False when the text could not be handed on; the code is then withdrawn. Called from any request
    // thread.
    virtual bool Send(const SmsMessage& message) = 0;
};
