/*
 * An accept thread hands each connection to a worker, which loops: read up to the blank line,
 * choose the answer under the lock, send it whole. The mutex guards the routes, counts, targets,
 * connections and worker list, while the flags and counters are atomics that can be read without
 * it. Request bodies are not read; bytes after a head are taken as the start of the next request,
 * so it suits requests without a body.
 */
#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for tests: serves canned bodies by path (query ignored), with
// keep-alive, optional failures per path and a delay per answer; counts requests and how many were in
// flight at once. Each connection runs on its own thread; everything stops in the destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::test {

class TestHttpServer {
  public:
    // With failFirst 2, requests one and two get 500 and the third gets the body. alwaysFail is
    // tested first and so wins over failFirst.
    struct Route {
        std::string body;
        int failFirst = 0;        // answer 500 to the first N requests
        bool alwaysFail = false;  // answer 404 forever
    };

    TestHttpServer() {
        _listen = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, which getsockname reads back below. The
        // socket is listening before the constructor returns, so a client can connect at once.
        addr.sin_port = 0;
        ::bind(_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(_listen, 64);
        socklen_t len = sizeof addr;
        ::getsockname(_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _acceptThread = std::thread([this] { AcceptLoop(); });
    }

    ~TestHttpServer() {
        // Set before the socket is shut down, so that the accept loop takes the failing accept as
        // the end and does not try again.
        _stopping = true;
        ::shutdown(_listen, SHUT_RDWR);
        ::close(_listen);
        _acceptThread.join();
        {
            // The accept thread has ended, so no connection can be added any more. Sockets are
            // only shut down here, which ends a blocked recv; each worker closes its own. The lock
            // must be released before the joins, because the workers need it in Close.
            std::lock_guard lock(_mutex);
            for (int fd : _connections)
                ::shutdown(fd, SHUT_RDWR);
        }
        for (auto& t : _workers)
            t.join();
    }

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }

    void Serve(const std::string& path, Route route) {
        std::lock_guard lock(_mutex);
        // Replacing a route keeps the path's request count, so failFirst counts from the first
        // request ever made for that path.
        _routes[path] = std::move(route);
    }
    void SetDelayMs(int ms) { _delayMs = ms; }

    int RequestCount(const std::string& path) {
        std::lock_guard lock(_mutex);
        // Gives 0 for a path never asked for, and adds that entry, which is why the method is not
        // const.
        return _counts[path];
    }
    std::vector<std::string> RequestTargets() {
        std::lock_guard lock(_mutex);
        return _targets;
    }
    int MaxInFlight() const { return _maxInFlight; }
    int ConnectionCount() const { return _accepted; }

  private:
    void AcceptLoop() {
        while (!_stopping) {
            int fd = ::accept(_listen, nullptr, nullptr);
            if (fd < 0) {
                if (_stopping) return;
                continue;
            }
            ++_accepted;
            // Held while both lists grow, so a worker that ends at once waits in Close until its
            // entry is complete.
            std::lock_guard lock(_mutex);
            _connections.push_back(fd);
            _workers.emplace_back([this, fd] { Connection(fd); });
        }
    }

    void Connection(int fd) {
        // Lives as long as the connection, since one recv may bring part of a head or more than
        // one.
        std::string buffer;
        char chunk[4096];
        while (!_stopping) {
            size_t end;
            while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
                ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                if (n <= 0) return Close(fd);
                buffer.append(chunk, static_cast<size_t>(n));
            }
            std::string head = buffer.substr(0, end);
            buffer.erase(0, end + 4);
            auto sp1 = head.find(' ');
            auto sp2 = head.find(' ', sp1 + 1);
            // From "GET /a?x=1 HTTP/1.1" the target is "/a?x=1" and the path "/a".
            std::string target = head.substr(sp1 + 1, sp2 - sp1 - 1);
            std::string path = target.substr(0, target.find('?'));
            int now = ++_inFlight;
            int seen = _maxInFlight.load();
            // Raises the maximum to `now` unless it is already that high. A failed exchange loads
            // the current value into `seen`, so the comparison is made again with what another
            // worker stored.
            while (now > seen && !_maxInFlight.compare_exchange_weak(seen, now)) {
            }
            // Sleeps without the lock, so delayed answers overlap and count as in flight together.
            if (_delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(_delayMs));
            int status = 404;
            std::string body = "not found";
            {
                std::lock_guard lock(_mutex);
                _targets.push_back(target);
                int count = ++_counts[path];
                auto it = _routes.find(path);
                if (it != _routes.end() && !it->second.alwaysFail) {
                    if (count <= it->second.failFirst) {
                        status = 500;
                        body = "try again";
                    } else {
                        status = 200;
                        body = it->second.body;
                    }
                }
            }
            std::string response = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
                                   "\r\nContent-Length: " + std::to_string(body.size()) +
                                   "\r\nConnection: keep-alive\r\n\r\n" + body;
            // Lowered before the send: a client that has its answer may ask again at once on
            // another connection, and must not find this request still counted.
            --_inFlight;
            size_t off = 0;
            while (off < response.size()) {
                // send may take only part of the bytes. MSG_NOSIGNAL turns a connection closed by
                // the client into an error return, where a SIGPIPE would end the test process.
                ssize_t n = ::send(fd, response.data() + off, response.size() - off, MSG_NOSIGNAL);
                if (n <= 0) return Close(fd);
                off += static_cast<size_t>(n);
            }
        }
        Close(fd);
    }

    void Close(int fd) {
        // Removing and closing happen under one lock, so the destructor never shuts down a
        // descriptor number that was closed and given out again.
        std::lock_guard lock(_mutex);
        auto it = std::find(_connections.begin(), _connections.end(), fd);
        if (it != _connections.end()) {
            _connections.erase(it);
            ::close(fd);
        }
    }

    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stopping{false};
    std::atomic<int> _delayMs{0};
    std::atomic<int> _inFlight{0};
    std::atomic<int> _maxInFlight{0};
    std::atomic<int> _accepted{0};
    std::mutex _mutex;
    std::map<std::string, Route> _routes;
    std::map<std::string, int> _counts;
    std::vector<std::string> _targets;
    std::vector<int> _connections;
    std::thread _acceptThread;
    std::vector<std::thread> _workers;
};

}  // namespace platform::test
