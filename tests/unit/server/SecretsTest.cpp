// Tokens and SMS codes and the forms they are stored in.
#include "Secrets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace {

bool AllOf(const std::string& text, const char* alphabet) {
    // An empty text passes, so the callers check the length separately.
    return std::all_of(text.begin(), text.end(), [&](char c) { return std::strchr(alphabet, c) != nullptr; });
}

TEST(SecretsTest, TokensAreLongRandomHexAndStoredOnlyAsTheirHash) {
    Secrets::Init();
    std::set<std::string> tokens;
    for (int i = 0; i < 100; ++i) {
        std::string token = Secrets::NewToken();
        EXPECT_EQ(token.size(), 64u);
        EXPECT_TRUE(AllOf(token, "0123456789abcdef")) << token;
        // The hash must differ from the token yet come out the same on each call, or a presented
        // token could not be matched against its stored form.
        EXPECT_NE(Secrets::TokenHash(token), token);
        EXPECT_EQ(Secrets::TokenHash(token), Secrets::TokenHash(token));
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 100u);
}

TEST(SecretsTest, CodesAreSixDigitsHashedWithTheirSalt) {
    Secrets::Init();
    std::set<std::string> codes;
    for (int i = 0; i < 100; ++i) {
        std::string code = Secrets::NewCode();
        EXPECT_EQ(code.size(), 6u);
        EXPECT_TRUE(AllOf(code, "0123456789")) << code;
        codes.insert(code);
    }
    // Codes come from a million values, so a rare repeat among 100 draws is allowed, unlike for
    // the tokens.
    EXPECT_GT(codes.size(), 90u);
    std::string salt = Secrets::NewSalt();
    std::string hash = Secrets::CodeHash("123456", salt);
    EXPECT_EQ(hash, Secrets::CodeHash("123456", salt));
    EXPECT_NE(hash, Secrets::CodeHash("123457", salt));
    // The same code under a fresh salt must hash differently, so equal codes can't be recognised
    // by their stored form.
    EXPECT_NE(hash, Secrets::CodeHash("123456", Secrets::NewSalt()));
    // The salt has to be hex text; anything else throws instead of being hashed as it is.
    EXPECT_THROW(Secrets::CodeHash("123456", "not hex"), std::runtime_error);
}

}  // namespace
