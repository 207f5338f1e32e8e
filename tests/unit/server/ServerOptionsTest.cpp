// The command line of tervane-server.
#include "ServerOptions.h"

#include <gtest/gtest.h>

namespace {

// Sets only the two paths, to values no test passes on the command line, so a result shows whether
// it came from here or from an argument. The 30 days and the cap of 10000 expected further down
// are not set by this helper.
ServerOptions Defaults() {
    ServerOptions defaults;
    defaults.content = "/build/publish";
    defaults.database = "/build/server-data/tervane.db";
    return defaults;
}

TEST(ServerOptionsTest, ReadsEveryOption) {
    std::string error;
    auto options = ServerOptions::Parse(
        {"--listen", "127.0.0.1:8080", "--content", "/srv/c", "--db", "/tmp/a.db", "--dev", "--token-days",
         "7", "--sms-daily-cap", "500", "--trusted-proxy", "127.0.0.2"},
        Defaults(), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->host, "127.0.0.1");
    EXPECT_EQ(options->port, 8080);
    EXPECT_EQ(options->content, "/srv/c");
    EXPECT_EQ(options->database, "/tmp/a.db");
    EXPECT_TRUE(options->dev);
    EXPECT_EQ(options->tokenDays, 7);
    EXPECT_EQ(options->smsDailyCap, 500);
    EXPECT_EQ(options->trustedProxy, "127.0.0.2");

    // An IPv6 host has colons of its own: "[::1]:0" must split into host "[::1]", brackets kept,
    // and port 0, which is accepted.
    auto plain = ServerOptions::Parse({"--listen", "[::1]:0"}, Defaults(), error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->host, "[::1]");
    EXPECT_EQ(plain->content, "/build/publish");
    EXPECT_EQ(plain->database, "/build/server-data/tervane.db");
    EXPECT_FALSE(plain->dev);
    EXPECT_EQ(plain->tokenDays, 30);
    EXPECT_EQ(plain->smsDailyCap, 10000);
    EXPECT_TRUE(plain->trustedProxy.empty());
}

TEST(ServerOptionsTest, UsageErrors) {
    // The empty list shows that --listen is required even with defaults given. 65536 is one past
    // the highest port, "7d" starts as a number but doesn't end as one, and an empty --db value is
    // refused just like a missing one.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--listen"},
        {"--listen", "8080"},
        {"--listen", ":8080"},
        {"--listen", "127.0.0.1:http"},
        {"--listen", "127.0.0.1:65536"},
        {"--listen", "127.0.0.1:8080", "--verbose"},
        {"--listen", "127.0.0.1:8080", "--token-days", "0"},
        {"--listen", "127.0.0.1:8080", "--token-days", "7d"},
        {"--listen", "127.0.0.1:8080", "--db", ""},
        {"--listen", "127.0.0.1:8080", "--db"},
        {"--listen", "127.0.0.1:8080", "--sms-daily-cap", "-1"},
        {"--listen", "127.0.0.1:8080", "--sms-daily-cap", "many"},
        {"--listen", "127.0.0.1:8080", "--trusted-proxy"},
    };
    for (auto& args : cases) {
        // Declared inside the loop so that a message left by the previous case can't satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ServerOptions::Parse(args, Defaults(), error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty()) << testing::PrintToString(args);
    }
}

}  // namespace
