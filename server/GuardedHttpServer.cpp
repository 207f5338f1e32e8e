#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

// Both come from the build (the tervane_httplib target). Debian's httplib is a compiled library whose
// socket set-up never sees them, so this server applies them itself.
static_assert(CPPHTTPLIB_TCP_NODELAY, "build with the tervane_httplib target");
static_assert(CPPHTTPLIB_LISTEN_BACKLOG > 5, "build with the tervane_httplib target");

namespace {

using SteadyClock = std::chrono::steady_clock;

using Ms = std::chrono::milliseconds;

// Whether the current call is the refusal of a connection no thread can take.
thread_local bool t_refusing = false;

// Milliseconds left until `deadline` for poll(): at least 0, at most a day.
int MsUntil(SteadyClock::time_point deadline) {
    auto left = std::chrono::ceil<Ms>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 24LL * 60 * 60 * 1000));
}

bool WaitFor(socket_t sock, short events, SteadyClock::time_point deadline) {
    for (;;) {
        pollfd p{sock, events, 0};
        int ready = poll(&p, 1, MsUntil(deadline));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

void AddressOf(bool peer, socket_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    int got = peer ? getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                   : getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0) return;
    char host[NI_MAXHOST] = "";
    char service[NI_MAXSERV] = "";
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

bool ExpectsBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// A Content-Length of digits only; anything else (signs, blanks, a list) is no length at all.
bool ParseLength(const std::string& text, size_t& length) {
    if (text.empty() || text.size() > 19) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    return true;
}

}  // namespace

// httplib's pool with a limit on waiting connections. A connection beyond it is handed to the server on the
// accepting thread, marked as a refusal, and closed at once instead of waiting for a thread.
class GuardedHttpServer::Queue : public httplib::TaskQueue {
  public:
    Queue(size_t threads, size_t queued) : _queued(queued) {
        for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i)
            _threads.emplace_back([this] { Work(); });
    }
    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(_mutex);
            // Jobs that free threads are about to take do not wait.
            if (_jobs.size() < _threads.size() - _busy + _queued) {
                _jobs.push_back(std::move(fn));
                _wake.notify_one();
                return;
            }
        }
        t_refusing = true;
        fn();
        t_refusing = false;
    }
    void shutdown() override {
        {
            std::lock_guard lock(_mutex);
            _ending = true;
        }
        _wake.notify_all();
        for (auto& t : _threads)
            t.join();
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _ending || !_jobs.empty(); });
                if (_jobs.empty()) return;
                fn = std::move(_jobs.front());
                _jobs.pop_front();
                ++_busy;
            }
            fn();
            std::lock_guard lock(_mutex);
            --_busy;
        }
    }

    size_t _queued;
    size_t _busy = 0;
    std::vector<std::thread> _threads;
    std::deque<std::function<void()>> _jobs;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _ending = false;
};

// One client connection as httplib reads and writes it: buffered reads that end at the request's deadline,
// writes that each wait at most the write time.
class GuardedHttpServer::Connection : public httplib::Stream {
  public:
    Connection(socket_t sock, Ms writeTime) : _sock(sock), _writeTime(writeTime) {}

    void SetDeadline(SteadyClock::time_point deadline) { _deadline = deadline; }
    bool Missed() const { return _missed; }
    // No more requests are read from the connection: the rest of what the client sent is not one, or the
    // client has gone or missed a deadline (httplib answers 400 then, and would read on).
    void StopReading() { _stopped = true; }
    bool Stopped() const { return _stopped; }
    bool Buffered() const { return _begin < _end; }

    // Waits for the first byte of the next request.
    bool WaitForRequest(SteadyClock::time_point until, const std::atomic<socket_t>& listening) {
        if (Buffered()) return true;
        // In short steps, so that a stopping server does not wait for idle connections.
        while (listening != INVALID_SOCKET) {
            auto step = std::min(until, SteadyClock::now() + Ms(100));
            if (WaitFor(_sock, POLLIN, step)) return true;
            if (SteadyClock::now() >= until) return false;
        }
        return false;
    }

    bool is_readable() const override {
        return Buffered() ||
               (!_stopped && SteadyClock::now() < _deadline && WaitFor(_sock, POLLIN, _deadline));
    }
    bool is_writable() const override { return WaitFor(_sock, POLLOUT, SteadyClock::now() + _writeTime); }
    ssize_t read(char* ptr, size_t size) override {
        if (_stopped) return 0;
        if (!Buffered()) {
            // A client that keeps sending, only slowly, is stopped by the clock, not by a pause.
            if (SteadyClock::now() >= _deadline || !WaitFor(_sock, POLLIN, _deadline)) {
                _missed = SteadyClock::now() >= _deadline;
                _stopped = true;
                return -1;
            }
            ssize_t got;
            do {
                got = recv(_sock, _buffer, sizeof _buffer, 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) {
                _stopped = true;
                return got;
            }
            _begin = 0;
            _end = static_cast<size_t>(got);
        }
        size_t n = std::min(size, _end - _begin);
        std::memcpy(ptr, _buffer + _begin, n);
        _begin += n;
        return static_cast<ssize_t>(n);
    }
    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        ssize_t sent;
        do {
            sent = send(_sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(true, _sock, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        AddressOf(false, _sock, ip, port);
    }
    socket_t socket() const override { return _sock; }

  private:
    socket_t _sock;
    Ms _writeTime;
    SteadyClock::time_point _deadline = SteadyClock::time_point::max();
    bool _missed = false;
    bool _stopped = false;
    char _buffer[4096];
    size_t _begin = 0;
    size_t _end = 0;
};

thread_local GuardedHttpServer::Connection* GuardedHttpServer::t_connection = nullptr;

GuardedHttpServer::GuardedHttpServer(Limits limits) : _limits(limits) {
    new_task_queue = [this] { return new Queue(_limits.threads, _limits.queued); };
    set_tcp_nodelay(CPPHTTPLIB_TCP_NODELAY);
    // httplib's default also sets SO_REUSEPORT, which lets a second server share the port unnoticed.
    // SO_REUSEADDR alone only allows a restart over connections still in TIME_WAIT.
    set_socket_options([this](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        int nodelay = CPPHTTPLIB_TCP_NODELAY ? 1 : 0;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
        _listenFd = sock;
    });
    set_payload_max_length(_limits.maxBody);

    // Headers are in: the body gets its own deadline, and a body that is too large or has no declared length
    // is refused before a byte of it is read. Nothing more is read from that connection: the unread body must
    // not be taken for the next request.
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (t_connection) t_connection->SetDeadline(SteadyClock::now() + _limits.bodyTime);
        if (!ExpectsBody(req.method)) return HandlerResponse::Unhandled;
        size_t length = 0;
        bool declared = !req.has_header("Transfer-Encoding") &&
                        req.get_header_value_count("Content-Length") == 1 &&
                        ParseLength(req.get_header_value("Content-Length"), length);
        if (declared && length <= _limits.maxBody) return HandlerResponse::Unhandled;
        res.status = declared ? 413 : 411;
        res.set_header("Connection", "close");
        if (t_connection) t_connection->StopReading();
        return HandlerResponse::Handled;
    });
    set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (_log) _log(req, res);
    });
}

bool GuardedHttpServer::Bind(const std::string& host, int port, std::string& error) {
    _listenFd = -1;
    int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound < 0 || _listenFd < 0) {
        // httplib does not say why; the same bind on a plain socket does.
        error = "cannot listen on " + host + ":" + std::to_string(port);
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
            error += ": unknown host";
            return false;
        }
        int probe = ::socket(found->ai_family, SOCK_STREAM, 0);
        if (probe >= 0 && ::bind(probe, found->ai_addr, found->ai_addrlen) != 0) {
            if (errno == EADDRINUSE)
                error += ": the port is already in use (is another tervane-server running on it?)";
            else
                error += std::string(": ") + std::strerror(errno);
        }
        if (probe >= 0) close(probe);
        freeaddrinfo(found);
        return false;
    }
    // httplib listens with its compiled-in backlog of 5; listening again on the same socket raises it.
    ::listen(_listenFd, CPPHTTPLIB_LISTEN_BACKLOG);
    _boundPort = bound;
    return true;
}

void GuardedHttpServer::Refuse(socket_t sock) {
    static const std::string kAnswer = [] {
        std::string body = R"({"code":503,"msg":"服务器繁忙，请稍后再试","data":{}})";
        return "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Type: application/json; "
               "charset=utf-8\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }();
    ssize_t ignored = ::send(sock, kAnswer.data(), kAnswer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    (void)ignored;
}

bool GuardedHttpServer::process_and_close_socket(socket_t sock) {
    if (t_refusing) {
        Refuse(sock);
        ++_refused;
        ::shutdown(sock, SHUT_RDWR);
        close(sock);
        return false;
    }
    Connection connection(sock, _limits.writeTime);
    t_connection = &connection;
    bool ok = false;
    // The first request's time starts with the connection; a later one's with its first byte.
    auto waitUntil = SteadyClock::now() + _limits.headerTime;
    for (size_t left = std::max<size_t>(_limits.keepAliveRequests, 1); left > 0; --left) {
        bool first = left == std::max<size_t>(_limits.keepAliveRequests, 1);
        if (!connection.WaitForRequest(waitUntil, svr_sock_)) break;
        connection.SetDeadline(first ? waitUntil : SteadyClock::now() + _limits.headerTime);
        bool closed = false;
        ok = process_request(connection, left == 1, closed, nullptr);
        if (!ok || closed || connection.Stopped()) break;
        waitUntil = SteadyClock::now() + _limits.keepAliveIdle;
    }
    if (connection.Missed()) ++_cut;
    t_connection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
}
