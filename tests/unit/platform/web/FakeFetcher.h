#pragma once
// An HttpFetcher that answers from a table, in its Poll, the way the network would: on the main thread,
// in the frame loop's poll step (onChunkAnyThread too, as a fetcher without a thread of its own may). A URL
// without an answer gets a 404; an answer can fail to connect a number of times first, or be held back in
// whole or after its first bytes. Every request is recorded as it begins (a queued one once its queue lets
// it).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/web/HttpFetcher.h"

namespace test {

class FakeFetcher : public platform::HttpFetcher {
  public:
    struct Seen {
        std::string url;
        int timeoutSeconds;
    };

    // `url` (its query aside) answers `body` with `status` from now on.
    void Answer(const std::string& url, std::string body, long status = 200) {
        _routes[url].body = std::move(body);
        _routes[url].status = status;
    }
    // The next `failures` requests of `url` fail to connect.
    void FailFirst(const std::string& url, int failures) { _routes[url].failures = failures; }
    // Requests of `url` receive only the first `bytes` bytes of their answer, and no end, until Release.
    void Hold(const std::string& url, size_t bytes = 0) {
        _routes[url].held = true;
        _routes[url].heldBytes = bytes;
    }
    void Release(const std::string& url) { _routes[url].held = false; }

    const std::vector<Seen>& Requests() const { return _seen; }
    // How many requests went to a URL that starts with `prefix`.
    int Count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(_seen.begin(), _seen.end(),
                                              [&](const Seen& s) { return s.url.rfind(prefix, 0) == 0; }));
    }
    // Transfers that have begun (not those waiting in a queue).
    size_t InFlight() const { return _transfers.size() - Waiting(); }
    size_t MaxInFlight() const { return _maxInFlight; }

    TransferId Start(platform::HttpRequest request) override {
        Transfer t;
        t.request = std::move(request);
        TransferId id = _nextId++;
        auto queue = _queues.find(t.request.queue);
        if (queue != _queues.end() && queue->second.running >= queue->second.parallel) {
            t.waiting = true;
            queue->second.waiting.push_back(id);
        } else if (queue != _queues.end()) {
            ++queue->second.running;
        }
        auto& added = _transfers.emplace(id, std::move(t)).first->second;
        if (!added.waiting) Begin(added);
        return id;
    }
    void Cancel(TransferId id) override {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) return;
        const bool waiting = it->second.waiting;
        const uint64_t queue = it->second.request.queue;
        _transfers.erase(it);
        if (auto q = _queues.find(queue); q != _queues.end()) {
            if (waiting) {
                std::erase(q->second.waiting, id);
            } else {
                FreeSlot(q->second);
            }
        }
    }
    QueueId AddQueue(int parallel) override {
        QueueId id = _nextId++;
        _queues[id].parallel = parallel;
        return id;
    }
    void RemoveQueue(QueueId) override {}

    void Poll() override {
        std::vector<TransferId> ids;
        for (const auto& [id, t] : _transfers)
            if (!t.waiting) ids.push_back(id);
        // A callback may start or cancel transfers: each runs only while it is still there.
        for (TransferId id : ids) {
            auto it = _transfers.find(id);
            if (it != _transfers.end()) Drive(id, it->second);
        }
        auto watches = _watches;
        for (const auto& [id, afterPoll] : watches)
            if (_watches.count(id)) afterPoll();
    }
    WatchId AddPollWatch(std::function<void()> afterPoll) override {
        WatchId id = _nextId++;
        _watches.emplace(id, std::move(afterPoll));
        return id;
    }
    void RemovePollWatch(WatchId id) override { _watches.erase(id); }

  private:
    struct Route {
        std::string body;
        long status = 200;
        int failures = 0;
        bool held = false;
        size_t heldBytes = 0;
    };
    struct Transfer {
        std::string key;
        platform::HttpRequest request;
        bool refused = false;
        bool waiting = false;
        size_t sent = 0;
    };
    struct Queue {
        int parallel = 1;
        int running = 0;
        std::vector<TransferId> waiting;
    };

    size_t Waiting() const {
        size_t n = 0;
        for (const auto& [id, q] : _queues)
            n += q.waiting.size();
        return n;
    }
    // The transfer begins: it is seen by the server and may be refused.
    void Begin(Transfer& t) {
        t.waiting = false;
        _seen.push_back({t.request.url, t.request.timeoutSeconds});
        t.key = t.request.url.substr(0, t.request.url.find('?'));
        auto route = _routes.find(t.key);
        if (route != _routes.end() && route->second.failures > 0) {
            --route->second.failures;
            t.refused = true;
        }
        _maxInFlight = std::max(_maxInFlight, InFlight());
    }
    void FreeSlot(Queue& q) {
        --q.running;
        if (q.waiting.empty()) return;
        TransferId next = q.waiting.front();
        q.waiting.erase(q.waiting.begin());
        ++q.running;
        Begin(_transfers.at(next));
    }

    void Drive(TransferId id, Transfer& t) {
        platform::HttpResult result;
        auto route = _routes.find(t.key);
        if (t.refused) {
            result.failure = platform::HttpFailure::Connection;
            result.error = "connection refused";
        } else if (route == _routes.end() || route->second.status != 200) {
            result.status = route == _routes.end() ? 404 : route->second.status;
            result.failure = platform::HttpFailure::Status;
            result.error = "HTTP status " + std::to_string(result.status);
        } else {
            const Route& r = route->second;
            size_t limit = r.held ? std::min(r.heldBytes, r.body.size()) : r.body.size();
            if (t.sent < limit) {
                auto& chunk = t.request.onChunkAnyThread ? t.request.onChunkAnyThread : t.request.onChunk;
                bool taken =
                    chunk ? chunk(r.body.substr(t.sent, limit - t.sent))
                          : !t.request.onData || t.request.onData(r.body.data() + t.sent, limit - t.sent);
                t.sent = limit;
                if (!taken) {
                    result.status = 200;
                    result.failure = platform::HttpFailure::Aborted;
                    result.error = "transfer aborted";
                    return Finish(id, result);
                }
            }
            if (r.held) return;
            result.ok = true;
            result.status = 200;
            result.httpMajor = 1;
        }
        Finish(id, result);
    }
    void Finish(TransferId id, const platform::HttpResult& result) {
        auto it = _transfers.find(id);
        if (it == _transfers.end()) return;
        auto onDone = std::move(it->second.request.onDone);
        const uint64_t queue = it->second.request.queue;
        _transfers.erase(it);
        if (auto q = _queues.find(queue); q != _queues.end()) FreeSlot(q->second);
        if (onDone) onDone(result);
    }

    std::map<std::string, Route> _routes;
    std::map<TransferId, Transfer> _transfers;
    std::map<WatchId, std::function<void()>> _watches;
    std::map<QueueId, Queue> _queues;
    std::vector<Seen> _seen;
    uint64_t _nextId = 1;
    size_t _maxInFlight = 0;
};

}  // namespace test
