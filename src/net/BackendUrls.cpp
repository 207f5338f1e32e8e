/*
 * Joins base address, path and query into one URL.
 */
#include "net/BackendUrls.h"

#include "core/HttpsConfig.h"
#include "platform/web/Url.h"

std::string BackendUrls::UserVisionLabels(std::string_view visionLabels) {
    std::string url = HttpsConfig::FormalUrl();
    url.append(HttpsConfig::UserVisionLabels).append("?visionLabels=");
    // Only the value is escaped; ? and = must stay literal.
    url.append(platform::Url::EscapeQueryValue(visionLabels));
    return url;
}
