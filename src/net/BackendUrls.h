#pragma once
// Addresses of the API calls that carry a value of the user's in their query, escaped so the value stays
// one query value whatever it holds.
#include <string>
#include <string_view>

class BackendUrls {
  public:
    // FormalUrl + "/user_vision_labels?visionLabels=" + the labels, percent-encoded as UTF-8.
    static std::string UserVisionLabels(std::string_view visionLabels);
};
