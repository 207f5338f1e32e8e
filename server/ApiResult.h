#pragma once
// The outcome of one API call as the envelope carries it: `code` 0 on success, -1 when the session is
// missing or expired, any other value a refusal whose `msg` the app shows to the user as it is.
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

struct ApiResult {
    static constexpr int kOk = 0;
    static constexpr int kLoginExpired = -1;
    static constexpr int kInvalidInput = 1001;
    static constexpr int kCodeRejected = 1002;
    static constexpr int kTooFrequent = 1003;
    static constexpr int kNotRegistered = 1004;
    static constexpr int kLoginFailed = 1005;
    static constexpr int kSmsFailed = 1006;
    static constexpr int kTooManyFailures = 1007;
    static constexpr int kBusy = 1008;

    int code = kOk;
    std::string msg;
    nlohmann::ordered_json data = nlohmann::ordered_json::object();

    static ApiResult Ok(std::string msg, nlohmann::ordered_json data = nlohmann::ordered_json::object()) {
        return {kOk, std::move(msg), std::move(data)};
    }
    static ApiResult Error(int code, std::string msg) { return {code, std::move(msg)}; }
};
