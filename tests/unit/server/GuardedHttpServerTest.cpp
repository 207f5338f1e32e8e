// The guarded HTTP server against clients that are slow, greedy or many, over raw loopback sockets so that
// each test can send exactly the bytes an attacker would.
#include "GuardedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One raw client connection.
class RawClient {
  public:
    // Connects at once and reports the outcome in connected instead of throwing. Nothing is sent
    // yet, so a test can also play a client that stays silent.
    explicit RawClient(int port) {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(_fd); }
    // The object owns its descriptor; a copy would close the same number twice, perhaps after
    // another socket had been given it.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // The server closes connections on purpose in these tests. Writing to such a socket would
    // raise SIGPIPE and kill the test process; MSG_NOSIGNAL turns that into a false result.
    bool Send(const std::string& bytes) {
        return ::send(_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Everything the server sends until it closes the connection, or until `wait` passes.
    std::string ReadUntilClosed(std::chrono::milliseconds wait) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + wait;
        closed = false;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{_fd, POLLIN, 0};
            // Waits in slices of 20 ms, so that the deadline is looked at even when no bytes come.
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            // Zero is an orderly close and a negative value an error such as a reset; for the
            // tests both mean that the server has ended the connection.
            if (n <= 0) {
                closed = true;
                break;
            }
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }
    // The first answer's head and body, when it has arrived within `wait` (the connection may stay open).
    std::string ReadAnswer(std::chrono::milliseconds wait) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            size_t head = got.find("\r\n\r\n");
            if (head != std::string::npos) {
                // The 16 skips "Content-Length: " itself. For the body "ok" the length is 2, so
                // the answer is complete at head + 4 + 2 bytes, the 4 being the blank line that
                // ends the head. Without the header the head alone counts as the whole answer.
                size_t at = got.find("Content-Length: ");
                size_t length = at == std::string::npos ? 0 : std::stoul(got.substr(at + 16));
                if (got.size() >= head + 4 + length) return got;
            }
            pollfd p{_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
            // A connection that ends early gives back what had arrived, and the caller's check on
            // the text decides.
            if (n <= 0) break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    bool connected = false;
    bool closed = false;

  private:
    int _fd = -1;
};

// A guarded server on a free loopback port with one route that answers "ok", and one that waits until the
// test lets it go.
struct Running {
    explicit Running(GuardedHttpServer::Limits limits) : server(limits) {
        server.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("ok", "text/plain");
        });
        server.Post("/ok", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("got " + std::to_string(req.body.size()), "text/plain");
        });
        server.Get("/hold", [this](const httplib::Request&, httplib::Response& res) {
            // The handler counts itself in and tells the test, then keeps its server thread busy
            // until Release. Waiting gives up the mutex, so further handlers, WaitHeld and Release
            // can still take it.
            std::unique_lock lock(mutex);
            ++held;
            wake.notify_all();
            wake.wait(lock, [this] { return released; });
            res.set_content("released", "text/plain");
        });
        std::string error;
        // Port 0 lets the system choose, and BoundPort then tells which port it was.
        EXPECT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
        port = server.BoundPort();
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~Running() {
        // Comes first, because a handler still waiting in /hold would keep its thread busy and the
        // join below could wait for ever.
        Release();
        server.stop();
        thread.join();
    }
    // Returns once that many requests sit in /hold, or after 10 s, so a server that never runs
    // them cannot hang the test.
    void WaitHeld(int count) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, 10s, [&] { return held >= count; });
    }
    // The flag stays set, so later /hold requests pass straight through and a second call, as from
    // the destructor, does no harm. One condition variable serves both directions, hence
    // notify_all.
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }

    GuardedHttpServer server;
    int port = 0;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    int held = 0;
    bool released = false;
};

// Limits small enough to run into within a test. The body cases rely on maxBody being 1024 and on
// bodyTime being longer than the 250 ms they wait for an answer.
GuardedHttpServer::Limits Short() {
    GuardedHttpServer::Limits limits;
    limits.headerTime = 300ms;
    limits.bodyTime = 300ms;
    limits.keepAliveIdle = 300ms;
    limits.threads = 8;
    limits.queued = 8;
    limits.maxBody = 1024;
    return limits;
}

int IntOption(int fd, int level, int name) {
    // If getsockopt fails the value stays -1, which matches neither of the expected 0 and 1.
    int value = -1;
    socklen_t length = sizeof value;
    getsockopt(fd, level, name, &value, &length);
    return value;
}

TEST(GuardedHttpServerTest, BindsItsPortAloneWithoutNagle) {
    Running first(Short());
    // Linux lets sockets share a port only when each of them has set this option, so leaving it
    // off keeps the port exclusive.
    EXPECT_EQ(IntOption(first.server.ListeningSocket(), SOL_SOCKET, SO_REUSEPORT), 0);
    EXPECT_EQ(IntOption(first.server.ListeningSocket(), IPPROTO_TCP, TCP_NODELAY), 1);

    GuardedHttpServer second(Short());
    std::string error;
    EXPECT_FALSE(second.Bind("127.0.0.1", first.port, error));
    EXPECT_NE(error.find("already in use"), std::string::npos) << error;
    // Not even a socket that asks to share the port gets it.
    int sharing = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    setsockopt(sharing, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(first.port));
    EXPECT_NE(::bind(sharing, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(sharing);

    // The failed attempts must not have disturbed the first server, so it is asked for one
    // ordinary answer.
    RawClient probe(first.port);
    probe.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(probe.ReadAnswer(5s).find("\r\n\r\nok"), std::string::npos);
}

TEST(GuardedHttpServerTest, SlowClientsAreCutAtTheirDeadline) {
    Running running(Short());
    struct Case {
        const char* what;
        std::string first;    // sent at once
        std::string dribble;  // then every 50 ms, for up to 3 s
    };
    // The dribbling clients send something every 50 ms, so a timeout that starts again with each
    // read would never fire. Only a deadline for the whole header or body, 300 ms here, cuts them.
    // The body would need 1000 × 50 ms = 50 s to complete, far beyond the 3 s of the test.
    const Case cases[] = {
        {"silent after connecting", "", ""},
        {"one header line at a time", "GET /ok HTTP/1.1\r\n", "X-Slow: 1\r\n"},
        {"a body a byte at a time", "POST /ok HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", "x"},
    };
    for (const auto& c : cases) {
        // One server handles all the cases and its counter keeps growing, so each case compares
        // with the value before it.
        size_t cutBefore = running.server.CutConnections();
        RawClient slow(running.port);
        ASSERT_TRUE(slow.connected);
        slow.Send(c.first);
        auto end = std::chrono::steady_clock::now() + 3s;
        std::string answer;
        while (std::chrono::steady_clock::now() < end) {
            // The read is also the pause between two pieces, and it notices the close as soon as
            // it comes.
            answer += slow.ReadUntilClosed(50ms);
            if (slow.closed) break;
            if (!c.dribble.empty()) slow.Send(c.dribble);
        }
        EXPECT_TRUE(slow.closed) << c.what;
        EXPECT_EQ(answer.find("200 OK"), std::string::npos) << c.what;
        // The count is checked only for clients that had begun a request; for the silent one it is
        // enough that the connection closes.
        if (!c.first.empty()) {
            EXPECT_EQ(running.server.CutConnections(), cutBefore + 1) << c.what;
        }
    }
}

TEST(GuardedHttpServerTest, BodiesWithoutAnAcceptableLengthAreRefusedBeforeTheyAreRead) {
    Running running(Short());
    struct Case {
        const char* what;
        std::string request;
        const char* status;
    };
    // The bodies are never sent, so a server that tried to read one first would not answer in
    // time. Too large a length gives 413. A length that is missing, repeated or not a number gives
    // 411, as does chunked encoding, which announces no size; two lengths are refused even when
    // they agree.
    const Case cases[] = {
        {"declares a GiB and sends nothing", "POST /ok HTTP/1.1\r\nContent-Length: 1073741824\r\n\r\n",
         "413"},
        {"one byte over", "POST /ok HTTP/1.1\r\nContent-Length: 1025\r\n\r\n", "413"},
        {"no length", "POST /ok HTTP/1.1\r\n\r\n", "411"},
        {"chunked", "POST /ok HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "411"},
        {"two lengths", "POST /ok HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", "411"},
        {"a length that is no number", "POST /ok HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "411"},
    };
    for (const auto& c : cases) {
        RawClient client(running.port);
        client.Send(c.request);
        // Answered before the body deadline could have run out, and then closed.
        std::string answer = client.ReadUntilClosed(250ms);
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.what << ": " << answer;
        EXPECT_TRUE(client.closed) << c.what;
    }
    RawClient fits(running.port);
    // Exactly maxBody bytes are still accepted: 1024 passes where 1025 was refused.
    fits.Send("POST /ok HTTP/1.1\r\nContent-Length: 1024\r\n\r\n" + std::string(1024, 'x'));
    EXPECT_NE(fits.ReadAnswer(5s).find("got 1024"), std::string::npos);
}

TEST(GuardedHttpServerTest, KeptAliveConnectionsServeTheirShareOfRequests) {
    GuardedHttpServer::Limits limits = Short();
    limits.keepAliveRequests = 3;
    Running running(limits);
    RawClient client(running.port);
    std::string all;
    for (int i = 0; i < 3; ++i) {
        client.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
        // Each answer is read in full before the next request goes out, so the requests follow one
        // another on the same connection.
        all += client.ReadAnswer(5s);
    }
    client.ReadUntilClosed(2s);
    EXPECT_TRUE(client.closed);
    size_t answers = 0;
    // Starting again one character further on finds the next status line, so this counts the
    // answers.
    for (size_t at = all.find("HTTP/1.1 200"); at != std::string::npos; at = all.find("HTTP/1.1 200", at + 1))
        ++answers;
    EXPECT_EQ(answers, 3u);
    // An idle connection would be closed within the 2 s as well. This header shows that the server
    // announced the end itself, on reaching its share of requests.
    EXPECT_NE(all.find("Connection: close"), std::string::npos);
}

TEST(GuardedHttpServerTest, ConnectionsBeyondThreadsAndQueueAreRefusedAtOnce) {
    GuardedHttpServer::Limits limits = Short();
    // Connections have to wait here while the threads are held, and the 300 ms of Short() could
    // cut them in the meantime.
    limits.headerTime = 10s;
    limits.threads = 2;
    limits.queued = 1;
    Running running(limits);
    // Held by pointer because a RawClient can be neither copied nor moved, as a growing vector
    // would require.
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(std::make_unique<RawClient>(running.port));
        holders.back()->Send("GET /hold HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // Without this wait a thread might still be free and take the next connection, which is meant
    // to stay in the queue.
    running.WaitHeld(2);
    // Both threads are held: one more connection waits in the queue, the next is answered 503 and closed.
    RawClient waiting(running.port);
    waiting.Send("GET /ok HTTP/1.1\r\nHost: x\r\n\r\n");
    // Gives the server time to accept and queue that connection, so that the one after it finds
    // the queue full.
    std::this_thread::sleep_for(100ms);
    RawClient refused(running.port);
    // This client sends nothing: the refusal has to come on connecting, without a request being
    // read.
    std::string answer = refused.ReadUntilClosed(2s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("服务器繁忙"), std::string::npos);
    EXPECT_TRUE(refused.closed);
    // Exactly one, so the queued connection was not counted as refused.
    EXPECT_EQ(running.server.RefusedConnections(), 1u);
    running.Release();
    // Once the held threads are free, the queued request gets its normal answer.
    EXPECT_NE(waiting.ReadAnswer(5s).find("\r\n\r\nok"), std::string::npos);
}

}  // namespace
