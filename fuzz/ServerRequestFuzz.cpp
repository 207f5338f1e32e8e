// The accounts API's requests, handed straight to the API's dispatcher (no sockets): the body, the query
// values and the token header, through every endpoint to the account service and its store.
//
// The input is a few requests separated by lines of "===". Each is "METHOD /path?query", header lines,
// an empty line and the body. Before each input one account is registered; "$TOKEN" in a header and
// "$CODE" anywhere stand for its session token and for the newest code sent to it, so that the fuzzer
// reaches past the session and code checks.
#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "ApiServer.h"
#include "Clock.h"
#include "DevSmsSender.h"
#include "FuzzCheck.h"
#include "Secrets.h"
#include "SqliteAccountStore.h"

namespace {

const std::string kPhone = "13800138000";

// Moved on a minute before each request, past the resend interval, well inside the code and session lives.
class StepClock : public Clock {
  public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = 1'700'000'000;
};

void ReplaceAll(std::string& text, std::string_view from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// One request of the input, read as httplib would have read it off the socket.
httplib::Request ReadRequest(std::string_view text) {
    httplib::Request req;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    size_t space = line.find(' ');
    req.method = std::string(line.substr(0, space));
    std::string target =
        space == std::string_view::npos ? std::string() : std::string(line.substr(space + 1));
    size_t query = target.find('?');
    req.path = target.substr(0, query);
    if (query != std::string::npos) httplib::detail::parse_query_text(target.substr(query + 1), req.params);
    while (!text.empty()) {
        end = text.find('\n');
        line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) break;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        req.headers.emplace(std::string(line.substr(0, colon)), std::string(value));
    }
    req.body = std::string(text);
    return req;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Secrets::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > ApiServer::kMaxBodyBytes) return 0;  // httplib refuses larger bodies before they get here
    std::ostringstream log;
    SqliteAccountStore store(":memory:");
    DevSmsSender sms(log);
    StepClock clock;
    AccountService service(store, sms, clock);
    ApiServer api(service, &sms);

    FUZZ_CHECK(service.SendCode(kPhone, "1").code == ApiResult::kOk);
    ApiResult login = service.CodeRegisterLogin(kPhone, sms.Newest(kPhone)->code, "1", "{}");
    FUZZ_CHECK(login.code == ApiResult::kOk);
    const std::string token = login.data["token"].get<std::string>();

    std::string input(reinterpret_cast<const char*>(data), size);
    ReplaceAll(input, "$TOKEN", token);
    size_t start = 0;
    for (int n = 0; n < 8 && start <= input.size(); ++n) {
        size_t end = input.find("\n===\n", start);
        std::string_view one =
            std::string_view(input).substr(start, end == std::string::npos ? end : end - start);
        std::string text(one);
        if (auto code = sms.Newest(kPhone)) ReplaceAll(text, "$CODE", code->code);
        clock.now += 61;
        httplib::Request req = ReadRequest(text);
        httplib::Response res;
        api.Dispatch(req, res);
        // Every answer under /app is an envelope: a JSON object with a numeric code.
        FUZZ_CHECK(res.status >= 200 && res.status < 600);
        auto envelope = nlohmann::json::parse(res.body, nullptr, false);
        FUZZ_CHECK(envelope.is_object() && envelope.contains("code") && envelope["code"].is_number_integer());
        if (end == std::string::npos) break;
        start = end + 5;
    }
    return 0;
}
