#pragma once
// The server's notion of "now", in whole seconds since the Unix epoch. Code expiry, the send rate limit and
// session expiry all read it, so tests can move time without sleeping.
#include <cstdint>

class Clock {
  public:
    virtual ~Clock() = default;
    virtual std::int64_t Now() const = 0;
};
