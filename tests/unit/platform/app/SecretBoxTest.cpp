/*
 * Checks that sealed text opens again only with its key and only while unchanged. A sealed text is
 * a prefix followed by base64 of the nonce, the tag and the encrypted message. The helpers Decode
 * and Encode take that form apart and rebuild it, so that a test can alter one byte and still hand
 * Open well-formed base64. Keys come from a fixed formula, which keeps failures repeatable.
 */
#include "platform/app/SecretBox.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <vector>

#include "CaseNames.h"

namespace platform {
namespace {

using Bytes = std::vector<unsigned char>;

// Byte i is seed + 31 * i modulo 256: seed 1 gives 1, 32, 63 and so on, reaching 280 - 256 = 24 at
// i = 9. Two different seeds differ in every byte.
SecretBox::Key MakeKey(unsigned char seed) {
    SecretBox::Key key;
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<unsigned char>(seed + i * 31);
    return key;
}

// The tampering cases work on the decoded bytes, so each one changes exactly what it names.
Bytes Decode(const std::string& sealed) {
    const std::string encoded = sealed.substr(SecretBox::kPrefix.size());
    // Base64 decodes to fewer bytes than it has characters, so this buffer is large enough; it is
    // cut to the real size below.
    Bytes bytes(encoded.size());
    size_t size = 0;
    // With no end pointer given, sodium reports an error unless the whole text was decoded.
    EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), encoded.data(), encoded.size(), nullptr, &size,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    bytes.resize(size);
    return bytes;
}

std::string Encode(const Bytes& bytes) {
    // The length macro counts the closing NUL that sodium writes, which is why the last character
    // is removed before the text is returned.
    std::string encoded(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(encoded.data(), encoded.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    encoded.pop_back();
    return std::string(SecretBox::kPrefix) + encoded;
}

struct RoundTripCase {
    const char* name;
    std::string text;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name << " (" << c.text.size() << " bytes)";
}

class SecretBoxRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(SecretBoxRoundTripTest, OpensWhatWasSealed) {
    const auto key = MakeKey(1);
    const std::string sealed = SecretBox::Seal(key, GetParam().text);
    EXPECT_TRUE(SecretBox::IsSealed(sealed));
    EXPECT_EQ(SecretBox::Open(key, sealed), GetParam().text);
}

// The explicit length of 5 keeps the NUL inside the binary text, where a plain literal would stop
// after "a".
INSTANTIATE_TEST_SUITE_P(Texts, SecretBoxRoundTripTest,
                         ::testing::Values(RoundTripCase{"Empty", std::string()},
                                           RoundTripCase{"Token", "session-token-0123456789"},
                                           RoundTripCase{"Chinese", "视力训练的登录令牌"},
                                           RoundTripCase{"Binary", std::string("a\0b\xff\x01", 5)},
                                           RoundTripCase{"HundredThousandBytes", std::string(100000, 'q')}),
                         ::test::ByName());

TEST(SecretBoxTest, SealingTwiceGivesDifferentText) {
    const auto key = MakeKey(2);
    const std::string first = SecretBox::Seal(key, "same text");
    const std::string second = SecretBox::Seal(key, "same text");
    // Equal texts must not be recognizable as equal once sealed, yet both results open with the
    // same key.
    EXPECT_NE(first, second);
    EXPECT_EQ(SecretBox::Open(key, first), "same text");
    EXPECT_EQ(SecretBox::Open(key, second), "same text");
}

TEST(SecretBoxTest, IsSealedLooksOnlyAtThePrefix) {
    // A bare prefix counts as sealed although Open refuses it (see PrefixOnly), so a true result
    // does not promise that the text can be opened.
    EXPECT_TRUE(SecretBox::IsSealed("sb1:"));
    EXPECT_TRUE(SecretBox::IsSealed("sb1:anything"));
    EXPECT_FALSE(SecretBox::IsSealed("sb1"));
    EXPECT_FALSE(SecretBox::IsSealed("SB1:abc"));
    EXPECT_FALSE(SecretBox::IsSealed(""));
    EXPECT_FALSE(SecretBox::IsSealed("plain value"));
}

// One way to spoil a sealed text; with `wrongKey` set, the text may stay as it is and the key is
// changed instead.
struct TamperCase {
    const char* name;
    std::function<std::string(const std::string& sealed)> tamper;
    bool wrongKey = false;
};

void PrintTo(const TamperCase& c, std::ostream* os) {
    *os << c.name;
}

class SecretBoxTamperTest : public ::testing::TestWithParam<TamperCase> {};

TEST_P(SecretBoxTamperTest, RefusesAnythingSealDidNotProduce) {
    const auto key = MakeKey(3);
    const std::string sealed = SecretBox::Seal(key, "孩子的会话令牌 token=abc123");
    const std::string input = GetParam().tamper(sealed);
    EXPECT_EQ(SecretBox::Open(GetParam().wrongKey ? MakeKey(4) : key, input), std::nullopt);
}

// Changes a single bit and keeps the length, so the refusal cannot come from a size check; at()
// throws on an index outside the data.
std::string FlipByte(const std::string& sealed, size_t index) {
    Bytes bytes = Decode(sealed);
    bytes.at(index) ^= 0x01;
    return Encode(bytes);
}

// The nonce fills bytes 0 to 23 and the tag starts at 24, so the first two cases hit one part
// each, and the last byte belongs to the message. The cases that work on the text rely on the four
// characters of "sb1:", which puts index 10 inside the base64.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SecretBoxTamperTest,
    ::testing::Values(
        TamperCase{"FlippedNonceByte", [](const std::string& s) { return FlipByte(s, 0); }},
        TamperCase{"FlippedTagByte",
                   [](const std::string& s) { return FlipByte(s, crypto_secretbox_NONCEBYTES); }},
        TamperCase{"FlippedLastByte", [](const std::string& s) { return FlipByte(s, Decode(s).size() - 1); }},
        TamperCase{"TruncatedByOneByte",
                   [](const std::string& s) {
                       Bytes bytes = Decode(s);
                       // 74 bytes become 73 and are encoded anew, so the base64 is valid and only
                       // the contents are wrong.
                       bytes.pop_back();
                       return Encode(bytes);
                   }},
        TamperCase{"ShorterThanNonceAndTag",
                   [](const std::string& s) {
                       Bytes bytes = Decode(s);
                       // 24 + 16 - 1 = 39 bytes, one less than even an empty message takes when
                       // sealed.
                       bytes.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES - 1);
                       return Encode(bytes);
                   }},
        TamperCase{"PrefixOnly", [](const std::string&) { return std::string(SecretBox::kPrefix); }},
        TamperCase{"WrongPrefix", [](const std::string& s) { return "sb2:" + s.substr(4); }},
        TamperCase{"NoPrefix", [](const std::string& s) { return s.substr(4); }},
        TamperCase{"InvalidBase64Character",
                   [](const std::string& s) { return s.substr(0, 10) + "*" + s.substr(11); }},
        TamperCase{"TrailingNewline", [](const std::string& s) { return s + "\n"; }},
        // The sealed text always ends in padding: 40 bytes of nonce and tag plus a 34-byte message.
        TamperCase{"MissingPadding", [](const std::string& s) { return s.substr(0, s.find('=')); }},
        TamperCase{"WrongKey", [](const std::string& s) { return s; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
