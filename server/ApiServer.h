#pragma once
// The HTTP face of the accounts API under "/app": turns requests into AccountService calls and every answer
// into the envelope {"code","msg","data"}, and with a development outbox also answers `GET /dev/sms`.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AccountService.h"
#include "ApiResult.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

class DevSmsSender;

class ApiServer {
  public:
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    // `outbox` is null unless the server runs for development. Requests from `trustedProxy` (a front such as
    // nginx; empty for none) are counted against the address it names in X-Real-IP, every other request
    // against the address it came from.
    ApiServer(AccountService& service, const DevSmsSender* outbox, std::string trustedProxy = "");

    // The address the abuse limits count a request against.
    std::string ClientOf(const httplib::Request& req) const;

    // Registers the routes, the body size limit and the error envelope. Call before mounting anything that
    // answers every path (the static files), since routes match in the order they were added.
    void Mount(httplib::Server& server);

    static std::string Envelope(const ApiResult& result);

    // Answers one request under /app; Mount routes them here. The request is taken as httplib read it.
    void Dispatch(const httplib::Request& req, httplib::Response& res) const;

  private:
    // The app reads the envelope of HTTP 200 answers only, so refusals a user can cause stay 200 with a
    // non-zero code; only malformed requests (4xx) and internal failures (500) change the status.
    enum Methods { kGet = 1, kPost = 2 };
    using Values = std::vector<std::string>;
    struct Endpoint {
        std::string path;
        int methods;
        std::vector<std::string> bodyFields;  // string members a POST body must have, in this order
        std::string queryField;               // a query value a GET must carry, after the body fields
        std::function<ApiResult(const Values&, const std::optional<std::string>& token,
                                const std::string& client)>
            run;
        std::vector<std::string> optionalFields;  // string members a body may have, after the others;
                                                  // "" when missing
    };

    void DevSms(const httplib::Request& req, httplib::Response& res) const;
    // The request's values in the endpoint's order, or null with the reason in `error`.
    static std::optional<Values> ReadValues(const Endpoint& endpoint, const httplib::Request& req,
                                            std::string& error);

    AccountService& _service;
    const DevSmsSender* _outbox;
    std::string _trustedProxy;
    std::vector<Endpoint> _endpoints;
};
