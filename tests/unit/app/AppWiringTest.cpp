#include <gtest/gtest.h>

#include "app/AppWiring.h"

namespace {

// The test binary is the app's layers without main(): it connects them the way the app does at start-up,
// once, before any test runs, so every test sees the layers as the app has them.
class AppWiringEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { AppWiring::Connect(); }
};

[[maybe_unused]] ::testing::Environment* const kWiring =
    ::testing::AddGlobalTestEnvironment(new AppWiringEnvironment);

}  // namespace
