#pragma once
// The wall clock, for the running server.
#include "Clock.h"

class SystemClock : public Clock {
  public:
    std::int64_t Now() const override;
};
