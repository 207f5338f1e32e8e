#pragma once
// An httplib server that holds up against slow and greedy clients: it binds its port alone (no
// SO_REUSEPORT), turns off Nagle, listens with a long backlog, gives each request a deadline for its
// headers and one for its body, serves a bounded number of connections with a bounded queue behind them
// (a connection beyond both is refused at once), and refuses a request whose declared body is too large,
// or that has no declared length, before reading any of it.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

class GuardedHttpServer : public httplib::Server {
  public:
    struct Limits {
        std::chrono::milliseconds headerTime{
            5000};  // from the first byte a request may wait for to its headers
        std::chrono::milliseconds bodyTime{10000};  // from the headers to the end of the body
        std::chrono::milliseconds writeTime{5000};  // for each piece of an answer to leave
        std::chrono::milliseconds keepAliveIdle{5000};
        size_t keepAliveRequests = 100;
        size_t threads = 128;  // connections served at once
        size_t queued = 256;   // accepted connections waiting for a thread
        size_t maxBody = 64 * 1024;
    };

    explicit GuardedHttpServer(Limits limits);

    // Binds exclusively; false with the reason (such as the port being taken) in `error`. Port 0 takes a
    // free one.
    bool Bind(const std::string& host, int port, std::string& error);
    int BoundPort() const { return _boundPort; }
    // The listening socket, for checks of its options; -1 before Bind.
    int ListeningSocket() const { return _listenFd; }

    // Called after each answer is written, as httplib's logger.
    void SetRequestLog(httplib::Logger log) { _log = std::move(log); }

    // Connections refused because every thread and queue place was taken, and connections ended because a
    // request missed its deadline.
    size_t RefusedConnections() const { return _refused; }
    size_t CutConnections() const { return _cut; }

    const Limits& GetLimits() const { return _limits; }

  private:
    class Queue;
    class Connection;

    // httplib's own loop over one connection, with a deadline on every read.
    bool process_and_close_socket(socket_t sock) override;
    // The answer to a connection no thread can take: a short 503, written without waiting.
    static void Refuse(socket_t sock);

    // The connection the current worker thread serves, for the routing handlers.
    static thread_local Connection* t_connection;

    Limits _limits;
    httplib::Logger _log;
    int _listenFd = -1;
    int _boundPort = -1;
    std::atomic<size_t> _refused = 0;
    std::atomic<size_t> _cut = 0;
};
