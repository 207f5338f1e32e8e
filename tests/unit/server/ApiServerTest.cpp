// The accounts API over loopback HTTP, served in this process next to the static files as tervane-server
// serves them.
#include "ApiServer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "DevSmsSender.h"
#include "LogOnlySmsSender.h"
#include "SqliteAccountStore.h"
#include "StaticFiles.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Runs the accounts API on a real HTTP server in this process and checks what a client sees.
// RunningServer joins store, SMS senders, service, API and static files on one loopback port;
// PostJson and Get send the requests, and Envelope parses the answers. Tests also look behind the
// HTTP layer, straight into the server's store and log. Time comes from ManualClock, which stands
// still until a test moves it, so resend intervals pass without waiting. Login helpers read the
// code back through /dev/sms and therefore need Mode::Dev. The last test opens no port and calls
// ClientOf on hand-made requests.
class ManualClock : public Clock {
  public:
    std::int64_t Now() const override { return now; }
    std::int64_t now = 1'700'000'000;
};

// A store whose account lookup fails as a broken disk would.
class BrokenStore : public SqliteAccountStore {
  public:
    // Everything but FindUser is the real store on an in-memory database, so a request fails only
    // where it looks up an account.
    BrokenStore() : SqliteAccountStore(":memory:") {}
    // StoreFailureIsA500AndTheServerGoesOn searches the answer for "disk", so this text has to
    // keep that word.
    std::optional<User> FindUser(const std::string&) override { throw std::runtime_error("disk I/O error"); }
};

// The production log check expects this number masked as 138****8000, so the two must change
// together.
const std::string kPhone = "13800138000";

// The API and a folder of static files on one loopback port, as tervane-server puts them together.
struct RunningServer {
    // Dev gives the service the sender that keeps its messages and lets the API show them;
    // Production gives it the log-only sender and passes the API a null outbox.
    enum class Mode { Dev, Production };

    // Members are built in the order of their declaration, not of this list: log, clock and store
    // have to exist before the senders and the service that use them, and content before files.
    // The cast gives both branches of the conditional the common type SmsSender, since the two
    // sender classes do not convert to each other.
    explicit RunningServer(Mode mode, std::unique_ptr<SqliteAccountStore> accountStore = nullptr)
        : store(accountStore ? std::move(accountStore) : std::make_unique<SqliteAccountStore>(":memory:")),
          devSms(log),
          logOnlySms(log),
          service(*store, mode == Mode::Dev ? static_cast<SmsSender&>(devSms) : logOnlySms, clock),
          api(service, mode == Mode::Dev ? &devSms : nullptr),
          content(MakeContent()),
          files(content) {
        // Both sets of routes are registered before the listening thread starts, so no request can
        // meet a half-filled routing table.
        api.Mount(http);
        files.Mount(http);
        // The system picks a free port, so test processes running side by side do not collide.
        // Binding happens on this thread, so port is set before a client can be made.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // stop() is only heard once the accept loop runs.
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RunningServer() {
        // The order matters: stop() ends the accept loop, join() waits for it, and only then does
        // the folder go, when no request can be reading from it. Destroying a thread that was not
        // joined would end the whole process.
        http.stop();
        thread.join();
        fs::remove_all(content);
    }

    // Each call makes a new client with its own connection, so no test depends on connection state
    // left by an earlier request.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", port);
        client.set_url_encode(false);  // the tests encode exactly what the app sends
        return client;
    }

    fs::path MakeContent() const {
        // The process id keeps parallel test runs apart, and the object's address keeps apart
        // servers that live at the same time in one process. This runs while later members are
        // still unbuilt, so it may use the address but not those members.
        fs::path dir = fs::temp_directory_path() / ("tervane-api-server-" + std::to_string(getpid()) + "-" +
                                                    std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::create_directories(dir / "Tervane/HotUpdateResources/TextAsset");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before StaticFiles is given the folder.
        std::ofstream(dir / "Tervane/HotUpdateResources/TextAsset/a.txt") << "协议";
        return dir;
    }

    // Declared ahead of the senders that write to it, so it is built before them and destroyed
    // after them.
    std::ostringstream log;
    ManualClock clock;
    std::unique_ptr<SqliteAccountStore> store;
    DevSmsSender devSms;
    LogOnlySmsSender logOnlySms;
    AccountService service;
    ApiServer api;
    fs::path content;
    StaticFiles files;
    // Declared after api and files, so the server with its registered handlers is destroyed before
    // the objects mounted on it.
    httplib::Server http;
    std::thread thread;
    int port = 0;
};

// Parses an answer and, on the way, checks its content type, so error answers are held to the same
// header as successes. A request that got no answer gives a null value: looking up "code" in it
// yields null, which equals no number, so the caller's check fails instead of crashing. The last
// argument of parse turns off exceptions for a body that is not JSON.
Json Envelope(const httplib::Result& result) {
    if (!result) return Json();
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    return Json::parse(result->body, nullptr, false);
}

// An empty token leaves the header out altogether, which is how a caller without a login looks to
// the API.
httplib::Result PostJson(const RunningServer& server, const std::string& path, const Json& body,
                         const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Authorization-With", token);
    return server.Client().Post(path.c_str(), headers, body.dump(), "application/json");
}

// The path goes out as given, so a query with special characters must already be percent-encoded
// by the caller.
httplib::Result Get(const RunningServer& server, const std::string& path, const std::string& token = "") {
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("X-Authorization-With", token);
    return server.Client().Get(path.c_str(), headers);
}

// Gives the newest code sent to the phone, or an empty string when the request fails or is not
// answered 200. A login with that empty code is then refused, and the test fails at its own check.
std::string DevCode(const RunningServer& server, const std::string& phone) {
    auto r = Get(server, "/dev/sms?phone=" + phone);
    return r && r->status == 200 ? Json::parse(r->body).value("code", "") : "";
}

// Goes through the whole login: request a code, read it from the dev outbox, log in with it. It
// uses EXPECT because the fatal ASSERT macros work only in functions returning void.
std::string LoginWithCode(RunningServer& server) {
    EXPECT_EQ(Envelope(PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}}))["code"], 0);
    Json login = Envelope(PostJson(server, "/app/code_register_login",
                                   {{"phone", kPhone},
                                    {"code", DevCode(server, kPhone)},
                                    {"userType", "1"},
                                    {"deviceType", R"({"platform":"获取平台:Android"})"}}));
    EXPECT_EQ(login["code"], 0) << login.dump();
    // Moves past the resend limit, so that the next login for the same phone may ask for a code at
    // once.
    server.clock.now += AccountService::kResendInterval;
    return login["data"].value("token", "");
}

TEST(ApiServerTest, CodeLoginAndAuthorisedCallsOverHttp) {
    RunningServer server(RunningServer::Mode::Dev);
    auto sent = PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 200);
    // rfind with position 0 is a starts-with test. It pins the order of the members in the raw
    // text, code before msg, which a comparison of parsed JSON would not notice.
    EXPECT_EQ(sent->body.rfind(R"({"code":0,"msg":")", 0), 0u) << sent->body;

    auto login = PostJson(server, "/app/code_register_login",
                          {{"phone", kPhone},
                           {"code", DevCode(server, kPhone)},
                           {"userType", "1"},
                           {"deviceType", R"({"platform":"获取平台:Android"})"}});
    Json envelope = Envelope(login);
    // Fatal, because the lines below take the token and the user's data from this envelope.
    ASSERT_EQ(envelope["code"], 0) << login->body;
    Json data = envelope["data"];
    // Each of these must be text, uid included, which is why it is turned back into a number with
    // stoll further down.
    for (const char* key :
         {"token", "uid", "phone", "name", "gender", "age", "headImg", "nickName", "vipEndTime"})
        EXPECT_TRUE(data[key].is_string()) << key;
    std::string token = data["token"];
    // The device description is JSON inside a string; it must be stored exactly as sent, not
    // parsed or rewritten.
    EXPECT_EQ(server.store->FindUser(kPhone)->deviceType, R"({"platform":"获取平台:Android"})");

    // Labels arrive percent-encoded as UTF-8, "&" and "+" included.
    struct Case {
        std::string query;
        std::string stored;
    };
    // The second label breaks if the query is split after decoding: the value would end at "&" and
    // x would become a parameter of its own. The third breaks if it is decoded twice: 1%2B1
    // becomes 1+1, and a second pass would turn the plus into a space.
    const Case labels[] = {
        {"%E6%88%91%E4%B8%8D%E7%9F%A5%E9%81%93", "我不知道"},
        {"%E5%86%85%E6%96%9C%E8%A7%86%26x%3D1", "内斜视&x=1"},
        {"1%2B1", "1+1"},
    };
    for (auto& c : labels) {
        EXPECT_EQ(Envelope(Get(server, "/app/user_vision_labels?visionLabels=" + c.query, token))["code"], 0);
        EXPECT_EQ(server.store->FindUser(kPhone)->visionLabels, c.stored);
    }
    EXPECT_EQ(Envelope(PostJson(server, "/app/add_leave_word_info", {{"content", "很好用"}}, token))["code"],
              0);
    EXPECT_EQ(server.store->ListFeedback(std::stoll(data["uid"].get<std::string>())).at(0), "很好用");
    // The attachment is an optional text member: a number is a malformed request, null is none.
    EXPECT_EQ(
        PostJson(server, "/app/add_leave_word_info", {{"content", "x"}, {"attachment", 5}}, token)->status,
        400);
    EXPECT_EQ(Envelope(PostJson(server, "/app/add_leave_word_info",
                                {{"content", "再见"}, {"attachment", nullptr}}, token))["code"],
              0);

    // Logout works by POST and by GET; a logged-out token is an expired login, still HTTP 200.
    EXPECT_EQ(Envelope(PostJson(server, "/app/login_out", Json::object(), token))["code"], 0);
    // The first code was requested by hand, without LoginWithCode moving the clock, so the
    // interval has to pass here before another code may be sent.
    server.clock.now += AccountService::kResendInterval;
    std::string second = LoginWithCode(server);
    EXPECT_EQ(Envelope(Get(server, "/app/login_out", second))["code"], 0);
    // This is the first token, logged out above, tried on the call that deletes the account.
    auto expired = Get(server, "/app/user_write_off", token);
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->status, 200);
    EXPECT_EQ(Envelope(expired)["code"], -1);
    EXPECT_EQ(Envelope(expired)["msg"], "登录已过期，请重新登录");

    // Both earlier tokens are logged out by now, so deleting the account needs a fresh login.
    std::string third = LoginWithCode(server);
    EXPECT_EQ(Envelope(Get(server, "/app/user_write_off", third))["code"], 0);
    EXPECT_FALSE(server.store->FindUser(kPhone));
}

TEST(ApiServerTest, BusinessRefusalsAnswerHttp200WithAReadableMessage) {
    RunningServer server(RunningServer::Mode::Dev);
    // This send succeeds and the clock then stands still, which makes the first case below a
    // repeat within the resend interval.
    ASSERT_EQ(Envelope(PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}}))["code"], 0);
    // Picks a code sure to differ from the real one: 000000, unless that is the one drawn, then
    // 111111.
    std::string wrong = DevCode(server, kPhone) == "000000" ? "111111" : "000000";
    struct Case {
        std::string path;
        Json body;
        int code;
    };
    // The bad type is sent for another phone, so the resend limit cannot be the reason for its
    // refusal. The password reset has both a wrong code and an empty password, and the expected
    // answer shows that the input check comes first.
    const Case cases[] = {
        {"/app/send_code", {{"phone", kPhone}, {"type", "1"}}, ApiResult::kTooFrequent},
        {"/app/send_code", {{"phone", "13900139000"}, {"type", "3"}}, ApiResult::kInvalidInput},
        {"/app/code_register_login",
         {{"phone", kPhone}, {"code", wrong}, {"userType", "1"}, {"deviceType", ""}},
         ApiResult::kCodeRejected},
        {"/app/login", {{"phone", kPhone}, {"password", "x"}}, ApiResult::kLoginFailed},
        {"/app/forget_password",
         {{"code", wrong}, {"phone", kPhone}, {"password", ""}},
         ApiResult::kInvalidInput},
        {"/app/add_leave_word_info", {{"content", "hi"}}, ApiResult::kLoginExpired},
    };
    for (auto& c : cases) {
        auto r = PostJson(server, c.path, c.body);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, 200) << c.path;
        Json envelope = Envelope(r);
        EXPECT_EQ(envelope["code"], c.code) << c.path << " " << r->body;
        EXPECT_FALSE(envelope["msg"].get<std::string>().empty()) << c.path;
        // Data stays an object even in a refusal, so a client can look into it without checking
        // its type.
        EXPECT_TRUE(envelope["data"].is_object()) << c.path;
    }
    // A token that was never issued gets the same answer as one that has expired.
    EXPECT_EQ(Envelope(Get(server, "/app/user_vision_labels?visionLabels=x", "0123abcd"))["code"], -1);
}

// Here the envelope's code repeats the HTTP status, unlike business refusals, which carry their
// own code under status 200.
TEST(ApiServerTest, MalformedRequestsGetAFitting4xxWithAnEnvelope) {
    RunningServer server(RunningServer::Mode::Dev);
    struct Case {
        std::string method;
        std::string path;
        std::string body;
        int status;
    };
    // The outer braces are missing on purpose: one case adds only the opening brace to get
    // truncated JSON, and the final request adds both to get a valid body.
    const std::string phoneType = R"("phone":"13800138000","type":"1")";
    // The run of 60000 opening brackets tries deep nesting and must be refused as bad JSON, not
    // exhaust the parser's stack. The oversized body holds kMaxBodyBytes letters plus 14 bytes of
    // JSON around them, so it is just over the limit. An unknown path gives 404, while a known
    // path with the wrong method gives 405.
    const Case cases[] = {
        {"POST", "/app/send_code", "", 400},
        {"POST", "/app/send_code", "phone=13800138000&type=1", 400},
        {"POST", "/app/send_code", "[1,2]", 400},
        {"POST", "/app/send_code", R"("text")", 400},
        {"POST", "/app/send_code", R"({"phone":"13800138000"})", 400},
        {"POST", "/app/send_code", R"({"phone":13800138000,"type":"1"})", 400},
        {"POST", "/app/send_code", R"({"phone":null,"type":"1"})", 400},
        {"POST", "/app/send_code", "{" + phoneType, 400},
        {"POST", "/app/send_code", "{\"phone\":\"\xff\xfe\",\"type\":\"1\"}", 400},
        {"POST", "/app/send_code", std::string(60000, '['), 400},
        {"POST", "/app/add_leave_word_info",
         R"({"content":")" + std::string(ApiServer::kMaxBodyBytes, 'a') + "\"}", 413},
        {"GET", "/app/user_vision_labels", "", 400},
        {"GET", "/app/user_vision_labels?visionLabels=%FF%FE", "", 400},
        {"GET", "/app/nothing", "", 404},
        {"POST", "/app/nothing", "{}", 404},
        {"GET", "/app/", "", 404},
        {"GET", "/app/send_code", "", 405},
        {"POST", "/app/user_write_off", "{}", 405},
        {"PUT", "/app/login", "{}", 405},
        {"DELETE", "/app/user_write_off", "", 405},
    };
    for (auto& c : cases) {
        httplib::Client client = server.Client();
        httplib::Result r = c.method == "GET"      ? client.Get(c.path.c_str())
                            : c.method == "PUT"    ? client.Put(c.path.c_str(), c.body, "application/json")
                            : c.method == "DELETE" ? client.Delete(c.path.c_str())
                                                   : client.Post(c.path.c_str(), c.body, "application/json");
        ASSERT_TRUE(r) << c.method << " " << c.path;
        EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
        Json envelope = Envelope(r);
        EXPECT_EQ(envelope["code"], c.status) << c.method << " " << c.path << " " << r->body;
        EXPECT_TRUE(envelope["msg"].is_string() && !envelope["msg"].get<std::string>().empty()) << c.path;
    }
    // Nothing of it hurt the server.
    EXPECT_EQ(Envelope(PostJson(server, "/app/send_code", Json::parse("{" + phoneType + "}")))["code"], 0);
}

// httplib sends HEAD requests to the GET handlers, so without a check of the method a mere HEAD
// would delete the account.
TEST(ApiServerTest, HeadNeverRunsAnEndpoint) {
    RunningServer server(RunningServer::Mode::Dev);
    std::string token = LoginWithCode(server);
    httplib::Headers headers{{"X-Authorization-With", token}};
    auto r = server.Client().Head("/app/user_write_off", headers);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 405);
    EXPECT_TRUE(server.store->FindUser(kPhone));
}

TEST(ApiServerTest, StoreFailureIsA500AndTheServerGoesOn) {
    // Login looks the account up in the store, which throws here; the exception has to end as an
    // answer, not end the server.
    RunningServer server(RunningServer::Mode::Dev, std::make_unique<BrokenStore>());
    auto r = PostJson(server, "/app/login", {{"phone", kPhone}, {"password", "pw"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(Envelope(r)["code"], 500);
    // The exception's text is for the operator and must not reach the client.
    EXPECT_EQ(r->body.find("disk"), std::string::npos);
    // A second request shows that the server still answers. It carries no token, so an expired
    // login is the expected reply.
    EXPECT_EQ(Envelope(Get(server, "/app/user_write_off"))["code"], -1);
}

TEST(ApiServerTest, ApiAndStaticFilesShareThePort) {
    RunningServer server(RunningServer::Mode::Dev);
    auto text = Get(server, "/Tervane/HotUpdateResources/TextAsset/a.txt");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->status, 200);
    EXPECT_EQ(text->body, "协议");
    EXPECT_EQ(text->get_header_value("Content-Type"), "text/plain; charset=utf-8");
}

TEST(ApiServerTest, DevOutboxOnlyWithDev) {
    {
        RunningServer server(RunningServer::Mode::Dev);
        ASSERT_EQ(Envelope(PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}}))["code"],
                  0);
        // Without this step the second send would be refused as too frequent, and there would be
        // only one message to choose from.
        server.clock.now += AccountService::kResendInterval;
        ASSERT_EQ(Envelope(PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}}))["code"],
                  0);
        auto newest = Get(server, "/dev/sms?phone=" + kPhone);
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->status, 200);
        Json message = Json::parse(newest->body);
        EXPECT_EQ(message["phone"], kPhone);
        EXPECT_EQ(message["type"], "1");
        EXPECT_EQ(message["code"].get<std::string>().size(), 6u);
        std::string log = server.log.str();
        std::string tail = "code " + message["code"].get<std::string>() + "\n";
        // The log ends with the code sent last, so a match proves that the outbox returned the
        // second message. The min keeps the start position in range: for a 12-character tail and a
        // log of 5 characters it is 5 - 5 = 0, where a plain subtraction would wrap round and make
        // substr throw.
        EXPECT_EQ(log.substr(log.size() - std::min(log.size(), tail.size())), tail) << "the newest of two";
        // A valid query for a phone without messages is 404; a query without a phone is 400.
        EXPECT_EQ(Get(server, "/dev/sms?phone=13900139000")->status, 404);
        EXPECT_EQ(Get(server, "/dev/sms")->status, 400);
    }
    {
        RunningServer server(RunningServer::Mode::Production);
        ASSERT_EQ(Envelope(PostJson(server, "/app/send_code", {{"phone", kPhone}, {"type", "1"}}))["code"],
                  0);
        // Compares the whole log, so neither the code nor the full number can have been written
        // anywhere in it.
        EXPECT_EQ(server.log.str(), "SMS sent to 138****8000\n");
        auto none = Get(server, "/dev/sms?phone=" + kPhone);
        ASSERT_TRUE(none);
        EXPECT_EQ(none->status, 404);
        EXPECT_EQ(none->body.find("code"), std::string::npos);
    }
}

TEST(ApiServerTest, LimitsCountTheAddressATrustedFrontNames) {
    SqliteAccountStore store(":memory:");
    std::ostringstream log;
    DevSmsSender sms(log);
    ManualClock clock;
    AccountService service(store, sms, clock);
    // Without a third argument no peer counts as a front, and X-Real-IP is ignored whoever sends
    // it.
    ApiServer direct(service, nullptr);
    ApiServer behindFront(service, nullptr, "127.0.0.2");
    struct Case {
        const char* what;
        const ApiServer& api;
        std::string peer;
        std::string realIp;
        std::string client;
    };
    const Case cases[] = {
        {"no front", direct, "10.0.0.1", "", "10.0.0.1"},
        {"no front: the header is anybody's", direct, "10.0.0.1", "10.9.9.9", "10.0.0.1"},
        {"the front names the client", behindFront, "127.0.0.2", "10.0.0.7", "10.0.0.7"},
        {"the front forgot the header", behindFront, "127.0.0.2", "", "127.0.0.2"},
        {"not the front", behindFront, "10.0.0.1", "10.9.9.9", "10.0.0.1"},
    };
    for (const auto& c : cases) {
        httplib::Request req;
        // The peer address is set by hand, which lets the cases use addresses that no loopback
        // connection would have.
        req.remote_addr = c.peer;
        // An empty realIp means that the header is absent, not that it is present and empty.
        if (!c.realIp.empty()) req.set_header("X-Real-IP", c.realIp);
        EXPECT_EQ(c.api.ClientOf(req), c.client) << c.what;
    }
}

}  // namespace
