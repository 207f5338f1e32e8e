/*
 * Checks JSON conversion in both directions: structs go through a templated Reflect method that
 * names their fields, and free-form text goes through Parse and Write with its key order kept.
 */
#include <gtest/gtest.h>

#include "platform/reflect/JsonUtility.h"

using namespace platform;

namespace {

struct Inner {
    int n = 0;
    // The same method serves reading and writing: the visitor gets each key with a reference to
    // its field.
    template <class V>
    void Reflect(V& v) {
        v("n", n);
    }
};

struct Record {
    std::string Uid;
    std::string Token;
    std::string Phone;
    float ratio = 0.5f;
    bool on = false;
    std::vector<Inner> items;
    template <class V>
    void Reflect(V& v) {
        v("Uid", Uid);
        v("Token", Token);
        v("Phone", Phone);
        v("ratio", ratio);
        v("on", on);
        v("items", items);
    }
};

TEST(JsonUtility, WritesFieldsInDeclarationOrderCompactUtf8) {
    Record r{"u1", "t\"2", "电话", 0.25f, true, {{1}, {2}}};
    EXPECT_EQ(
        JsonUtility::ToJson(r),
        R"({"Uid":"u1","Token":"t\"2","Phone":"电话","ratio":0.25,"on":true,"items":[{"n":1},{"n":2}]})");
}

TEST(JsonUtility, ReadsLenientlyAndRejectsWrongTypes) {
    Record r;
    // Unknown keys such as "extra" and "m" are skipped, and absent ones such as "Uid" keep their
    // defaults.
    EXPECT_TRUE(JsonUtility::FromJson(R"({"Phone":"138","extra":{"x":1},"items":[{"n":5,"m":6}]})", r));
    EXPECT_EQ(r.Phone, "138");
    EXPECT_EQ(r.Uid, "");
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].n, 5);

    // Malformed text, a non-object root and a wrongly typed field must each fail with a message.
    struct Case {
        const char* text;
    } bad[] = {{"not json"}, {"[1]"}, {R"({"Uid":5})"}, {R"({"on":"yes"})"}, {R"({"items":{"n":1}})"}, {""}};
    for (auto& c : bad) {
        Record x;
        std::string error;
        EXPECT_FALSE(JsonUtility::FromJson(c.text, x, &error)) << c.text;
        EXPECT_FALSE(error.empty());
    }
}

TEST(JsonUtility, GenericReaderAndWriterKeepKeyOrder) {
    // "z" comes before "a", so a container that sorts its keys would fail here.
    auto j = JsonUtility::Parse(R"({"z":1,"a":{"y":[1,2],"b":null}})");
    ASSERT_TRUE(j.has_value());
    EXPECT_EQ(JsonUtility::Write(*j), R"({"z":1,"a":{"y":[1,2],"b":null}})");
    EXPECT_FALSE(JsonUtility::Parse("{").has_value());
}

}  // namespace
