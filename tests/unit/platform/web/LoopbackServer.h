#pragma once
// An httplib server on 127.0.0.1 and a free port for web-request tests: canned answers by path, paths that
// never answer, and a record of every request as it arrived. One connection per request, so stopping it
// never waits for idle keep-alive connections.
#include <arpa/inet.h>
#include <httplib.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "LoopbackPorts.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::test {

class LoopbackServer {
  public:
    struct Received {
        std::string method;
        std::string path;    // decoded
        std::string target;  // as sent: path and query, still escaped
        std::string body;
        httplib::Headers headers;
        httplib::Params params;  // query, and the fields of a url-encoded form body

        std::string Header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
        bool HasHeader(const std::string& name) const { return headers.count(name) > 0; }
    };

    LoopbackServer() {
        _server.set_keep_alive_max_count(1);
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
    }
    ~LoopbackServer() {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _wake.notify_all();
        _server.stop();
        _thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }

    // Answers GET and POST of `path` with this status and body.
    void Answer(const std::string& path, int status, std::string body,
                std::string contentType = "text/plain; charset=utf-8") {
        auto handler = [this, status, body, contentType](const httplib::Request& req,
                                                         httplib::Response& res) {
            Record(req);
            res.status = status;
            res.set_content(body, contentType.c_str());
        };
        _server.Get(path, handler);
        _server.Post(path, handler);
    }
    // Redirects GET of `path` to `target` with a 302.
    void Redirect(const std::string& path, const std::string& target) {
        _server.Get(path, [this, target](const httplib::Request& req, httplib::Response& res) {
            Record(req);
            res.set_redirect(target);
        });
    }
    // Takes GET and POST of `path` and never answers while the server lives.
    void Stall(const std::string& path) {
        auto handler = [this](const httplib::Request& req, httplib::Response&) {
            Record(req);
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _released; });
        };
        _server.Get(path, handler);
        _server.Post(path, handler);
    }

    std::vector<Received> Requests() {
        std::lock_guard lock(_mutex);
        return _received;
    }

    // A loopback port that nothing listens on: a connection to it is refused at once.
    static int RefusedPort() { return ::test::FreeLoopbackPort(); }

  private:
    void Record(const httplib::Request& req) {
        std::lock_guard lock(_mutex);
        _received.push_back({req.method, req.path, req.target, req.body, req.headers, req.params});
    }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _released = false;
    std::vector<Received> _received;
};

}  // namespace platform::test
