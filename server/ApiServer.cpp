/*
 * Serves the account API from a table of endpoints, each naming its path, its methods, the values
 * it needs and the AccountService call to run. Mount sends requests under /app/ to Dispatch, which
 * finds the table row, checks the method, has ReadValues collect the inputs, and passes them on
 * with the session token and the client address. Values travel as a plain list, so the order in
 * which ReadValues fills it must match the indexes used in the table. Results leave through one
 * envelope, as do errors raised by httplib itself. The table is filled once in the constructor and
 * only read afterwards, so request threads use it without a lock.
 */
#include "ApiServer.h"

#include <httplib.h>

#include <cstdio>
#include <exception>

#include "DevSmsSender.h"
#include "platform/text/Utf8.h"

namespace {

const char* const kJson = "application/json; charset=utf-8";
const char* const kTokenHeader = "X-Authorization-With";

// Compact output with non-ASCII text left as it is. Bytes that are not valid UTF-8 become U+FFFD;
// the default handler would throw here instead, while the answer is being written.
std::string Dump(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void Answer(httplib::Response& res, int status, const ApiResult& result) {
    res.status = status;
    res.set_content(ApiServer::Envelope(result), kJson);
}

std::string MessageOfStatus(int status) {
    switch (status) {
        case 400:
            return "请求格式错误";
        case 404:
            return "接口不存在";
        case 405:
            return "请求方法不支持";
        case 413:
            return "请求内容过大";
        case 500:
            return "服务器内部错误，请稍后再试";
        default:
            return "请求失败";
    }
}

// Searching backwards from position 0 can only match at the start, which makes this a prefix test.
// "/app" without the slash does not count.
bool UnderApi(const std::string& path) {
    return path.rfind("/app/", 0) == 0;
}

}  // namespace

ApiServer::ApiServer(AccountService& service, const DevSmsSender* outbox, std::string trustedProxy)
    : _service(service), _outbox(outbox), _trustedProxy(std::move(trustedProxy)) {
    using Token = std::optional<std::string>;
    using Client = std::string;
    // The lambdas hold `this`, so the object must stay where it was built for as long as requests
    // run. Indexes in `v` follow the field lists: body fields first, then optional ones, then the
    // query value.
    _endpoints = {
        {"/app/send_code",
         kPost,
         {"phone", "type"},
         "",
         [this](const Values& v, const Token&, const Client& c) { return _service.SendCode(v[0], v[1], c); },
         {}},
        {"/app/code_register_login",
         kPost,
         {"phone", "code", "userType", "deviceType"},
         "",
         [this](const Values& v, const Token&, const Client&) {
             return _service.CodeRegisterLogin(v[0], v[1], v[2], v[3]);
         },
         {}},
        {"/app/login",
         kPost,
         {"phone", "password"},
         "",
         [this](const Values& v, const Token&, const Client& c) { return _service.Login(v[0], v[1], c); },
         {}},
        {"/app/forget_password",
         kPost,
         {"code", "phone", "password"},
         "",
         [this](const Values& v, const Token& t, const Client&) {
             return _service.ForgetPassword(v[0], v[1], v[2], t);
         },
         {}},
        {"/app/add_leave_word_info",
         kPost,
         {"content"},
         "",
         [this](const Values& v, const Token& t, const Client&) {
             // `v[1]` is the attachment; it exists even when the app sends none, because
             // ReadValues then adds an empty string.
             return _service.AddLeaveWordInfo(t, v[0], v[1]);
         },
         {"attachment"}},
        {"/app/user_vision_labels",
         kGet,
         {},
         "visionLabels",
         [this](const Values& v, const Token& t, const Client&) {
             return _service.UserVisionLabels(t, v[0]);
         },
         {}},
        {"/app/user_write_off",
         kGet,
         {},
         "",
         [this](const Values&, const Token& t, const Client&) { return _service.UserWriteOff(t); },
         {}},
        {"/app/login_out",
         kGet | kPost,
         {},
         "",
         [this](const Values&, const Token& t, const Client&) { return _service.LoginOut(t); },
         {}},
    };
}

std::string ApiServer::ClientOf(const httplib::Request& req) const {
    if (_trustedProxy.empty() || req.remote_addr != _trustedProxy) return req.remote_addr;
    std::string named = req.get_header_value("X-Real-IP");
    // A front that forgot the header counts all its clients as one: stricter, never looser.
    return named.empty() || named.size() > 64 ? req.remote_addr : named;
}

std::string ApiServer::Envelope(const ApiResult& result) {
    nlohmann::ordered_json envelope = {{"code", result.code}, {"msg", result.msg}, {"data", result.data}};
    return Dump(envelope);
}

void ApiServer::Mount(httplib::Server& server) {
    // Room for the largest feedback attachment: 40 * 1024 bytes are 54616 characters in base64,
    // which leaves 10920 of the 65536 bytes for the message and the JSON around it.
    server.set_payload_max_length(kMaxBodyBytes);
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    // Methods that no endpoint takes are routed too, so that Dispatch can answer them with 405 and
    // an Allow header instead of httplib's 404.
    const char* const api = "/app/.*";
    server.Get(api, dispatch);
    server.Post(api, dispatch);
    server.Put(api, dispatch);
    server.Patch(api, dispatch);
    server.Delete(api, dispatch);
    server.Options(api, dispatch);
    // DevSms uses the outbox without a null check and relies on this condition.
    if (_outbox)
        server.Get("/dev/sms",
                   [this](const httplib::Request& req, httplib::Response& res) { DevSms(req, res); });

    // Answers httplib makes itself (a body over the limit, an unreadable request) still carry an envelope
    // under /app.
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            // httplib also calls this handler for errors Dispatch has already answered; a body
            // that is already there must stay, since it holds the more exact message.
            if (!UnderApi(req.path) || !res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            Answer(res, res.status, ApiResult::Error(res.status, MessageOfStatus(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    // Dispatch catches std::exception itself, so this is for what gets past it and for the
    // server's other routes.
    server.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
        std::fprintf(stderr, "tervane-server: %s %s failed\n", req.method.c_str(), req.path.c_str());
        Answer(res, 500, ApiResult::Error(500, MessageOfStatus(500)));
    });
}

std::optional<ApiServer::Values> ApiServer::ReadValues(const Endpoint& endpoint, const httplib::Request& req,
                                                       std::string& error) {
    Values values;
    if (!endpoint.bodyFields.empty()) {
        // With exceptions off, a syntax error gives a discarded value. An empty body ends here
        // too, and so does invalid UTF-8 inside a string, which is why only the query value needs
        // a check of its own below.
        auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (body.is_discarded()) {
            error = "请求内容不是有效的JSON";
            return std::nullopt;
        }
        if (!body.is_object()) {
            error = "请求内容应为JSON对象";
            return std::nullopt;
        }
        for (const auto& field : endpoint.bodyFields) {
            auto it = body.find(field);
            // A number is refused, not converted: a phone must arrive as "13800138000" in quotes.
            // An empty string passes and is left to the service to judge.
            if (it == body.end() || !it->is_string()) {
                error = "缺少文本字段 ";
                error.append(field);
                return std::nullopt;
            }
            values.push_back(it->get<std::string>());
        }
        for (const auto& field : endpoint.optionalFields) {
            auto it = body.find(field);
            if (it != body.end() && !it->is_string() && !it->is_null()) {
                error = "字段应为文本 ";
                error.append(field);
                return std::nullopt;
            }
            // Added even when missing or null, so that later values keep their index.
            values.push_back(it != body.end() && it->is_string() ? it->get<std::string>() : std::string());
        }
    }
    if (!endpoint.queryField.empty()) {
        // "?visionLabels=" passes with an empty value; only a missing parameter is refused.
        if (!req.has_param(endpoint.queryField)) {
            error = "缺少参数 ";
            error.append(endpoint.queryField);
            return std::nullopt;
        }
        std::string value = req.get_param_value(endpoint.queryField);
        if (!platform::Utf8::Valid(value)) {
            error = "参数不是有效的UTF-8文本 ";
            error.append(endpoint.queryField);
            return std::nullopt;
        }
        values.push_back(std::move(value));
    }
    return values;
}

void ApiServer::Dispatch(const httplib::Request& req, httplib::Response& res) const {
    const Endpoint* endpoint = nullptr;
    for (const auto& e : _endpoints)
        if (e.path == req.path) endpoint = &e;
    if (!endpoint) return Answer(res, 404, ApiResult::Error(404, MessageOfStatus(404)));
    // HEAD runs the GET routes in httplib; none of ours is safe to run without its answer.
    int method = req.method == "GET" ? kGet : req.method == "POST" ? kPost : 0;
    // The methods are bits: GET | POST is 3, so either one leaves a non-zero result, while a
    // method mapped to 0 is refused by every endpoint.
    if (!(endpoint->methods & method)) {
        std::string allow = endpoint->methods & kGet ? "GET" : "";
        if (endpoint->methods & kPost) allow.append(allow.empty() ? "POST" : ", POST");
        res.set_header("Allow", allow);
        return Answer(res, 405, ApiResult::Error(405, MessageOfStatus(405)));
    }
    std::string error;
    auto values = ReadValues(*endpoint, req, error);
    if (!values) {
        std::string msg = MessageOfStatus(400);
        msg.append("：").append(error);
        return Answer(res, 400, ApiResult::Error(400, msg));
    }
    std::optional<std::string> token;
    // A missing header stays null, while an empty one is passed on as an empty token.
    if (req.has_header(kTokenHeader)) token = req.get_header_value(kTokenHeader);
    try {
        Answer(res, 200, endpoint->run(*values, token, ClientOf(req)));
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets the general message.
        std::fprintf(stderr, "tervane-server: %s %s failed: %s\n", req.method.c_str(), req.path.c_str(),
                     e.what());
        Answer(res, 500, ApiResult::Error(500, MessageOfStatus(500)));
    }
}

void ApiServer::DevSms(const httplib::Request& req, httplib::Response& res) const {
    if (!req.has_param("phone")) {
        res.status = 400;
        res.set_content(R"({"error":"phone is missing"})", kJson);
        return;
    }
    // A copy made under the outbox's lock, so a text sent meanwhile cannot change it.
    auto message = _outbox->Newest(req.get_param_value("phone"));
    if (!message) {
        res.status = 404;
        res.set_content(R"({"error":"no message to this number"})", kJson);
        return;
    }
    nlohmann::ordered_json json = {
        {"phone", message->phone}, {"type", message->type}, {"code", message->code}};
    res.set_content(Dump(json), kJson);
}
