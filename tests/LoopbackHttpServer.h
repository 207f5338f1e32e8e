#pragma once
// The HTTP server of tests: cpp-httplib on 127.0.0.1 and a free port, answering GET, HEAD and POST from
// canned answers by path, holding requests back until released, and recording every request as it
// arrived. Paths are regular expressions over the path without its query, as httplib's own routes (a
// path that is itself the request's path wins over the others); a path set again replaces its earlier
// answer, and a path without an answer gets a 404.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackPorts.h"

namespace test {

class LoopbackHttpServer {
  public:
    // One connection per request (the default) lets the server stop at once; keeping connections alive
    // is for tests of a client that reuses them.
    enum class Connections { OnePerRequest, KeepAlive };

    struct Received {
        std::string method;
        std::string path;    // decoded, without the query
        std::string target;  // as sent: path and query, still escaped
        std::string body;
        httplib::Headers headers;
        httplib::Params params;  // the query, and the fields of a url-encoded form body

        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
    };

    explicit LoopbackHttpServer(Connections connections = Connections::OnePerRequest) {
        if (connections == Connections::OnePerRequest) {
            _server.set_keep_alive_max_count(1);
        } else {
            // An idle connection the client still holds delays stopping by this much at most.
            _server.set_keep_alive_timeout(1);
        }
        // Held and delayed answers each keep a thread; the default pool is as small as 8 on small machines.
        _server.new_task_queue = [] { return new httplib::ThreadPool(32); };
        auto handler = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
        _server.Get(".*", handler);
        _server.Post(".*", handler);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() is only heard once the accept loop runs.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!_server.is_running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LoopbackHttpServer() {
        _stopping = true;
        Release();
        {
            std::lock_guard lock(_mutex);
            _ending = true;
        }
        _wake.notify_all();
        _server.stop();
        _thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // A loopback port that nothing listens on: a connection to it is refused at once.
    static int RefusedPort() { return FreeLoopbackPort(); }

    // Answers `path` with this status and body.
    void Answer(const std::string& path, int status, std::string body,
                std::string contentType = "text/plain; charset=utf-8") {
        Route route;
        route.status = status;
        route.body = std::move(body);
        route.contentType = std::move(contentType);
        Set(path, std::move(route));
    }
    // Answers `path` with a 500 for the next `failures` requests, then with a 200 and `body`.
    void AnswerAfterFailures(const std::string& path, int failures, std::string body) {
        Route route;
        route.body = std::move(body);
        route.failuresLeft = failures;
        Set(path, std::move(route));
    }
    // Answers `path` with a 200 whose body never ends (chunked, without a length): a hostile server's
    // stream that only the client can stop.
    void AnswerEndless(const std::string& path) {
        Route route;
        route.endless = true;
        Set(path, std::move(route));
    }
    // The bytes sent so far in endless bodies.
    int64_t EndlessBytesSent() const { return _endlessSent.load(); }
    // Redirects `path` to `target` with a 302.
    void Redirect(const std::string& path, const std::string& target) {
        Route route;
        route.status = 302;
        route.location = target;
        Set(path, std::move(route));
    }
    // Requests of `path` are recorded at once but answered only after Release (or never, while the
    // server lives): a server that takes a request and stalls.
    void Hold(const std::string& path) {
        std::lock_guard lock(_mutex);
        _held.insert(path);
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _held.clear();
        }
        _wake.notify_all();
    }
    // Every answer waits this long first.
    void SetDelay(std::chrono::milliseconds delay) {
        std::lock_guard lock(_mutex);
        _delay = delay;
    }
    // Forgets the answers, the delay and the requests seen, and lets held requests go.
    void Reset() {
        Release();
        std::lock_guard lock(_mutex);
        _routes.clear();
        _received.clear();
        _clients.clear();
        _delay = {};
        _maxInFlight = 0;
    }

    std::vector<Received> Requests() {
        std::lock_guard lock(_mutex);
        return _received;
    }
    std::vector<std::string> Paths() {
        std::vector<std::string> out;
        for (auto& r : Requests())
            out.push_back(r.path);
        return out;
    }
    std::vector<std::string> Targets() {
        std::vector<std::string> out;
        for (auto& r : Requests())
            out.push_back(r.target);
        return out;
    }
    int RequestCount(const std::string& path) {
        std::lock_guard lock(_mutex);
        int count = 0;
        for (auto& r : _received)
            count += r.path == path;
        return count;
    }
    // The most requests that were being answered at the same time.
    int MaxInFlight() {
        std::lock_guard lock(_mutex);
        return _maxInFlight;
    }
    // How many connections carried requests (told apart by the client's port).
    int ConnectionCount() {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_clients.size());
    }

  private:
    struct Route {
        std::regex pattern;
        int status = 200;
        std::string body;
        std::string contentType = "text/plain; charset=utf-8";
        std::string location;
        int failuresLeft = 0;
        bool endless = false;
    };

    void Set(const std::string& path, Route route) {
        route.pattern = std::regex(path);
        std::lock_guard lock(_mutex);
        _routes[path] = std::move(route);
    }
    bool IsHeld(const std::string& path) const {
        for (const auto& held : _held)
            if (std::regex_match(path, std::regex(held))) return true;
        return false;
    }

    void Serve(const httplib::Request& req, httplib::Response& res) {
        std::unique_lock lock(_mutex);
        _received.push_back({req.method, req.path, req.target, req.body, req.headers, req.params});
        _clients.insert(req.remote_port);
        _maxInFlight = std::max(_maxInFlight, ++_inFlight);
        _wake.wait_for(lock, _delay, [this] { return _ending; });
        _wake.wait(lock, [&] { return _ending || !IsHeld(req.path); });
        --_inFlight;
        Route* route = nullptr;
        if (auto exact = _routes.find(req.path); exact != _routes.end()) route = &exact->second;
        for (auto it = _routes.begin(); !route && it != _routes.end(); ++it)
            if (std::regex_match(req.path, it->second.pattern)) route = &it->second;
        if (!route) {
            res.status = 404;
            res.set_content("not found", "text/plain");
        } else if (route->failuresLeft > 0) {
            --route->failuresLeft;
            res.status = 500;
            res.set_content("try again", "text/plain");
        } else if (!route->location.empty()) {
            res.set_redirect(route->location);
        } else if (route->endless) {
            res.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink& sink) {
                    static const std::string block(64 * 1024, 'x');
                    // Ends when the client hangs up (the write fails) or the server stops.
                    if (_stopping.load() || !sink.write(block.data(), block.size())) return false;
                    _endlessSent += static_cast<int64_t>(block.size());
                    return true;
                });
        } else {
            res.status = route->status;
            res.set_content(route->body, route->contentType.c_str());
        }
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _ending = false;
    std::map<std::string, Route> _routes;
    std::set<std::string> _held;
    std::chrono::milliseconds _delay{0};
    std::vector<Received> _received;
    std::set<int> _clients;
    int _inFlight = 0;
    int _maxInFlight = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int64_t> _endlessSent{0};
};

}  // namespace test
