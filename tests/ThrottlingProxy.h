#pragma once
// A slow, flapping link for tests and benchmarks: a TCP proxy on 127.0.0.1 and a free port that passes
// every connection on to a loopback port, sending the answers back no faster than a set rate (shared by all
// connections, as one link). It can cut every connection once a number of bytes has gone through and then
// refuse connections for a while, and it counts the bytes it sent back.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

class ThrottlingProxy {
  public:
    using Clock = std::chrono::steady_clock;

    ThrottlingProxy(int upstreamPort, int64_t bytesPerSecond)
        : _upstreamPort(upstreamPort), _rate(bytesPerSecond > 0 ? bytesPerSecond : 1) {
        _listener = Listen(0);
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        if (_listener >= 0) ::getsockname(_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        _port = ntohs(addr.sin_port);
        _acceptor = std::thread([this] { AcceptLoop(); });
    }
    ~ThrottlingProxy() {
        _stopping = true;
        _acceptor.join();
        std::vector<std::thread> pipes;
        {
            std::lock_guard lock(_mutex);
            pipes.swap(_pipes);
        }
        for (auto& t : pipes)
            t.join();
        if (_listener >= 0) ::close(_listener);
    }
    ThrottlingProxy(const ThrottlingProxy&) = delete;
    ThrottlingProxy& operator=(const ThrottlingProxy&) = delete;

    int Port() const { return _port; }
    std::string Url(const std::string& path = "") const {
        return "http://127.0.0.1:" + std::to_string(_port) + path;
    }
    // Once `bytes` in all have been sent back, every open connection is cut (once), and for `refuse` after
    // that nothing listens on the port, so connecting is refused.
    void CutAfter(int64_t bytes, std::chrono::milliseconds refuse) {
        std::lock_guard lock(_mutex);
        _cutAfter = bytes;
        _refuse = refuse;
    }
    // Requests go on without their Range header: a server that ignores ranges.
    void DropRangeHeaders() { _dropRanges = true; }
    int64_t BytesSent() const {
        std::lock_guard lock(_mutex);
        return _sent;
    }
    int ConnectionsAccepted() const { return _accepted; }

  private:
    static int Listen(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    static int Connect(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void AcceptLoop() {
        while (!_stopping) {
            {
                // Only this thread opens and closes the listener.
                std::lock_guard lock(_mutex);
                if (_listener >= 0 && Clock::now() < _refusedUntil) {
                    ::close(_listener);
                    _listener = -1;
                }
                if (_listener < 0 && Clock::now() >= _refusedUntil) _listener = Listen(_port);
            }
            if (_listener < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            pollfd p{_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            int upstream = Connect(_upstreamPort);
            if (upstream < 0) {
                ::close(client);
                continue;
            }
            ++_accepted;
            std::lock_guard lock(_mutex);
            _pipes.emplace_back([this, client, upstream, epoch = _cuts] { Pipe(client, upstream, epoch); });
        }
    }

    // The time at which `bytes` more may go out on the link.
    Clock::time_point Reserve(int64_t bytes) {
        std::lock_guard lock(_mutex);
        auto now = Clock::now();
        if (_linkFree < now) _linkFree = now;
        auto at = _linkFree;
        _linkFree += std::chrono::microseconds(bytes * 1'000'000 / _rate);
        return at;
    }

    // True when the connection is to be cut now.
    bool CountSent(int64_t bytes, int epoch) {
        std::lock_guard lock(_mutex);
        _sent += bytes;
        if (_cutAfter > 0 && _sent >= _cutAfter) {
            _cutAfter = 0;
            ++_cuts;
            _refusedUntil = Clock::now() + _refuse;
        }
        return epoch != _cuts;
    }
    bool Cut(int epoch) {
        std::lock_guard lock(_mutex);
        return epoch != _cuts;
    }

    void Pipe(int client, int upstream, int epoch) {
        // Small slices keep the rate even and the cut prompt.
        const int64_t slice = std::max<int64_t>(256, _rate / 50);
        std::vector<char> buffer(static_cast<size_t>(slice));
        bool open = true;
        while (open && !_stopping && !Cut(epoch)) {
            pollfd p[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0) continue;
            if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n = ::recv(client, buffer.data(), buffer.size(), 0);
                std::string request(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
                // The test's requests are small: each arrives whole in one read.
                if (_dropRanges) {
                    auto at = request.find("\r\nRange:");
                    if (at != std::string::npos) request.erase(at, request.find("\r\n", at + 2) - at);
                }
                if (n <= 0 || ::send(upstream, request.data(), request.size(), MSG_NOSIGNAL) !=
                                  static_cast<ssize_t>(request.size()))
                    open = false;
            }
            if (open && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                ssize_t n = ::recv(upstream, buffer.data(), buffer.size(), 0);
                if (n <= 0) {
                    open = false;
                    break;
                }
                std::this_thread::sleep_until(Reserve(n));
                if (_stopping || Cut(epoch)) break;
                if (::send(client, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n) open = false;
                if (CountSent(n, epoch)) break;
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        ::close(upstream);
    }

    int _upstreamPort;
    int64_t _rate;
    int _port = 0;
    int _listener = -1;
    std::atomic<bool> _stopping{false};
    std::atomic<bool> _dropRanges{false};
    std::atomic<int> _accepted{0};
    mutable std::mutex _mutex;
    int64_t _sent = 0;
    int64_t _cutAfter = 0;
    std::chrono::milliseconds _refuse{0};
    int _cuts = 0;
    Clock::time_point _refusedUntil;
    Clock::time_point _linkFree;
    std::vector<std::thread> _pipes;
    std::thread _acceptor;
};

}  // namespace test
