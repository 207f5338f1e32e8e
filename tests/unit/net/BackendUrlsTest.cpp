/*
 * Checks that label text is percent-encoded byte by byte from its UTF-8 form, so separators inside
 * it cannot split the query.
 */
#include "net/BackendUrls.h"

#include <gtest/gtest.h>

#include "core/HttpsConfig.h"

namespace {

TEST(BackendUrlsTest, VisionLabelsTravelAsOneEscapedQueryValue) {
    const std::string base = HttpsConfig::FormalUrl() + "/user_vision_labels?visionLabels=";
    struct Case {
        const char* labels;
        const char* query;
    };
    // 我 is the three bytes E6 88 91, hence %E6%88%91; a space becomes %20.
    for (const Case& c : std::vector<Case>{
             {"我不知道", "%E6%88%91%E4%B8%8D%E7%9F%A5%E9%81%93"},
             {"内斜视外斜视", "%E5%86%85%E6%96%9C%E8%A7%86%E5%A4%96%E6%96%9C%E8%A7%86"},
             {"a&x=1", "a%26x%3D1"},
             {"#/? ", "%23%2F%3F%20"},
         })
        EXPECT_EQ(BackendUrls::UserVisionLabels(c.labels), base + c.query) << c.labels;
}

}  // namespace
