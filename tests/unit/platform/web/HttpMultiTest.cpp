/*
 * Runs HttpMulti against a loopback server and checks how answers reach their callbacks: whole, in
 * order, on the right thread, and not at all after a cancel. A test registers answers on the
 * server, starts requests whose callbacks record into a Seen, and polls until the expected ends
 * are recorded. onChunk, onData and onDone run inside Poll on the calling thread, so a Seen needs
 * no lock; onChunkAnyThread runs on the network thread and records under a mutex. Where something
 * must not arrive, the test keeps polling for a short while before it checks.
 */
#include "platform/web/HttpMulti.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "platform/runtime/FrameWake.h"

using namespace platform;
using ::test::LoopbackHttpServer;

namespace {

// A given seed always yields the same bytes, so a failure can be repeated. Random content makes
// lost, swapped or doubled pieces show up in a plain comparison, which a body of one repeated byte
// would hide.
std::string RandomBytes(size_t size, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string bytes(size, '\0');
    for (auto& c : bytes)
        c = static_cast<char>(rng());
    return bytes;
}

// What one transfer brought to the main thread.
struct Seen {
    std::string body;
    size_t largestPiece = 0;
    int pieces = 0;
    // Kept apart from `pieces`, since a total alone wouldn't tell that data came after the end.
    int piecesAfterEnd = 0;
    // A count and not a flag, so an end reported twice is noticed.
    int ends = 0;
    HttpResult result;
    // The thread of the latest piece; an end doesn't set it.
    std::thread::id thread;
};

class HttpMultiTest : public ::testing::Test {
  protected:
    // A request whose callbacks record into `seen`, through onChunk or onData.
    static HttpRequest Recording(const std::string& url, Seen& seen, bool chunks) {
        // The callbacks hold a reference to `seen`, so it must stay at its address until the
        // transfer has ended or been cancelled, or its HttpMulti is gone. Tests with several
        // transfers therefore size their vector before the first start and don't grow it.
        HttpRequest request;
        request.url = url;
        // The server's held answers must not hold up the others on one connection.
        request.waitForMultiplex = false;
        // Shared by both intake forms. Returning true accepts the piece; false would abort the
        // transfer.
        auto take = [&seen](const char* data, size_t size) {
            if (seen.ends) ++seen.piecesAfterEnd;
            ++seen.pieces;
            seen.largestPiece = std::max(seen.largestPiece, size);
            seen.body.append(data, size);
            seen.thread = std::this_thread::get_id();
            return true;
        };
        if (chunks) {
            request.onChunk = [take](std::string&& bytes) { return take(bytes.data(), bytes.size()); };
        } else {
            request.onData = take;
        }
        request.onDone = [&seen](const HttpResult& r) {
            ++seen.ends;
            seen.result = r;
        };
        return request;
    }
    // Polls a few more times, giving the network thread the processor, for what must not arrive.
    static void PollAWhile(HttpMulti& http) {
        // The absence of a callback can't be waited for, so this gives a wrong one about 30 ms to
        // turn up.
        for (int i = 0; i < 30; ++i) {
            http.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // A fixture member, so it outlives the HttpMulti that each test creates as a local.
    LoopbackHttpServer server;
};

TEST_F(HttpMultiTest, BodiesArriveWholeAndInOrderOnTheMainThreadWhateverTheWaitingLimit) {
    // Bodies of 3 MiB and 1 MiB are far above the 16 KiB limit and have to pass through it bit by
    // bit, while the third is only five bytes long.
    const std::vector<std::string> bodies = {RandomBytes(3 << 20, 1), RandomBytes(1 << 20, 2), "small"};
    for (size_t i = 0; i < bodies.size(); ++i)
        server.Answer("/f" + std::to_string(i), 200, bodies[i], "application/octet-stream");
    struct Case {
        const char* name;
        size_t waitingLimit;
        bool chunks;
    };
    for (const Case& c : {Case{"default limit, pieces kept", HttpMulti::kDefaultMaxWaitingBytes, true},
                          Case{"default limit, bytes copied", HttpMulti::kDefaultMaxWaitingBytes, false},
                          Case{"16 KiB limit: paused and resumed", 16 * 1024, true}}) {
        SCOPED_TRACE(c.name);
        HttpMulti http({}, c.waitingLimit);
        std::vector<Seen> seen(bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i)
            ASSERT_NE(http.Start(Recording(server.Url("/f" + std::to_string(i)), seen[i], c.chunks)), 0u);
        ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); },
                                        [&] { return seen[0].ends && seen[1].ends && seen[2].ends; }));
        for (size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_TRUE(seen[i].result.ok) << seen[i].result.error;
            EXPECT_EQ(seen[i].result.status, 200);
            EXPECT_EQ(seen[i].result.httpMajor, 1);
            // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of
            // binary data.
            EXPECT_TRUE(seen[i].body == bodies[i])
                << "transfer " << i << ": " << seen[i].body.size() << " bytes";
            EXPECT_EQ(seen[i].ends, 1);
            EXPECT_EQ(seen[i].piecesAfterEnd, 0);
            EXPECT_EQ(seen[i].thread, std::this_thread::get_id());
        }
        // What waits is bounded by the limit and one receive of libcurl's (100 KiB).
        if (c.waitingLimit < bodies[0].size()) {
            // For the 16 KiB case this allows 16384 + 102400 = 118784 bytes, so a 3 MiB body that
            // had piled up and come in one piece would fail.
            EXPECT_LE(seen[0].largestPiece, c.waitingLimit + 100 * 1024);
        }
        EXPECT_EQ(http.ActiveCount(), 0u);
    }
}

// A frame loop waiting out its frame is woken by an end, and the Poll it then
// runs hands the whole answer on.
TEST_F(HttpMultiTest, AnEndWakesAWaitingFrameLoopWithTheAnswerReadyForItsPoll) {
    server.Answer("/small", 200, "small", "text/plain");
    server.Answer("/large", 200, RandomBytes(2 << 20, 3), "application/octet-stream");
    for (const char* path : {"/small", "/large"}) {
        SCOPED_TRACE(path);
        HttpMulti http;
        Seen seen;
        // Drops a wake still pending from the previous path, which could otherwise end the wait
        // before this transfer is done.
        FrameWake::Reset();
        ASSERT_NE(http.Start(Recording(server.Url(path), seen, true)), 0u);
        // Not a sleep: the wait ends with the transfer's end; the deadline only bounds a broken wake.
        ASSERT_TRUE(FrameWake::WaitUntil(FrameWake::Clock::now() + std::chrono::seconds(30)));
        // A single Poll, not a loop: the body and the end must both be ready by the time the wake
        // comes, even for the 2 MiB answer.
        http.Poll();
        EXPECT_EQ(seen.ends, 1);
        EXPECT_TRUE(seen.result.ok) << seen.result.error;
        EXPECT_EQ(seen.body.size(), std::string(path) == "/small" ? 5u : size_t{2} << 20);
    }
}

TEST_F(HttpMultiTest, NoCallbackRunsAfterACancelOrARefusal) {
    const std::string big = RandomBytes(4 << 20, 3);
    server.Answer("/big", 200, big, "application/octet-stream");
    server.Answer("/small", 200, "small");
    // Never released in this test, so the transfers of this path can't end by themselves before
    // they are cancelled.
    server.Hold("/held");
    HttpMulti http;

    Seen cancelledAtOnce;
    http.Cancel(http.Start(Recording(server.Url("/held"), cancelledAtOnce, true)));
    Seen cancelledAtStartOfBig;
    http.Cancel(http.Start(Recording(server.Url("/big"), cancelledAtStartOfBig, true)));

    // Cancels itself from inside its first piece.
    Seen selfCancelled;
    HttpRequest self = Recording(server.Url("/big"), selfCancelled, true);
    // Captured by reference and filled in only after Start returns. That is early enough, because
    // onChunk runs inside Poll on this same thread and Poll isn't called until further down.
    HttpFetcher::TransferId selfId = 0;
    // Replaces only the piece callback; the onDone from Recording stays and would count an end
    // that came despite the cancel.
    self.onChunk = [&](std::string&&) {
        ++selfCancelled.pieces;
        http.Cancel(selfId);
        return true;
    };
    selfId = http.Start(std::move(self));

    // Refuses its first piece: it ends as aborted, once, and nothing more of it arrives.
    Seen refused;
    HttpRequest refusing = Recording(server.Url("/big"), refused, true);
    refusing.onChunk = [&](std::string&&) {
        ++refused.pieces;
        return false;
    };
    http.Start(std::move(refusing));

    // Its end cancels another transfer, still held by the server.
    Seen cancelledByOther;
    // Started before the canceller, whose onDone needs this id.
    const auto other = http.Start(Recording(server.Url("/held"), cancelledByOther, true));
    Seen canceller;
    HttpRequest cancelling = Recording(server.Url("/small"), canceller, true);
    cancelling.onDone = [&](const HttpResult& r) {
        ++canceller.ends;
        canceller.result = r;
        http.Cancel(other);
    };
    http.Start(std::move(cancelling));

    // Waits for the three transfers that do leave a trace. The cancelled ones have no event to
    // wait for, so the polling after this gives them their chance to misbehave.
    ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); },
                                    [&] { return refused.ends && canceller.ends && selfCancelled.pieces; }));
    PollAWhile(http);
    EXPECT_EQ(cancelledAtOnce.pieces + cancelledAtOnce.ends, 0);
    EXPECT_EQ(cancelledAtStartOfBig.pieces + cancelledAtStartOfBig.ends, 0);
    EXPECT_EQ(selfCancelled.pieces, 1);
    EXPECT_EQ(selfCancelled.ends, 0);
    EXPECT_EQ(refused.pieces, 1);
    EXPECT_EQ(refused.ends, 1);
    EXPECT_FALSE(refused.result.ok);
    EXPECT_EQ(refused.result.failure, HttpFailure::Aborted);
    // The status had already arrived when the piece was refused, so it stays 200; `ok` and
    // `failure` are what tell that the transfer didn't complete.
    EXPECT_EQ(refused.result.status, 200);
    EXPECT_EQ(refused.result.error, "transfer aborted");
    EXPECT_TRUE(canceller.result.ok) << canceller.result.error;
    EXPECT_EQ(cancelledByOther.pieces + cancelledByOther.ends, 0);
    EXPECT_EQ(http.ActiveCount(), 0u);
}

// The platform's own data path: the body goes to onChunkAnyThread on the network thread, wholly before the
// end reaches the main thread; a refusal ends the transfer as aborted, and a cancel stops the pieces at once.
TEST_F(HttpMultiTest, AnAnyThreadIntakeTakesTheBodyOffTheMainThreadBeforeItsEnd) {
    const std::string big = RandomBytes(3 << 20, 5);
    server.Answer("/big", 200, big, "application/octet-stream");
    server.Answer("/error", 404, "not here");
    // An answer without an end guarantees that bytes are still coming when the cancel is made. A
    // finite body might be complete by then, and the check would prove nothing.
    server.AnswerEndless("/endless");
    enum class Then { Keep, Refuse, Cancel };
    struct Case {
        const char* name;
        const char* path;
        Then then;
        // The cancelled case never compares this or `failure`: it leaves the loop body before
        // those checks, as no result is reported for it.
        bool ok;
        HttpFailure failure;
    };
    for (const Case& c :
         {Case{"whole body", "/big", Then::Keep, true, HttpFailure::None},
          Case{"refused", "/big", Then::Refuse, false, HttpFailure::Aborted},
          Case{"cancelled while bytes arrive", "/endless", Then::Cancel, false, HttpFailure::None},
          Case{"an error answer brings no piece", "/error", Then::Keep, false, HttpFailure::Status}}) {
        SCOPED_TRACE(c.name);
        // Written on the network thread, read here under the lock.
        struct Intake {
            std::mutex mutex;
            std::string body;
            int pieces = 0;
            bool offMainThread = true;
        };
        // Owned jointly with the callbacks, so it stays valid for as long as the request can still
        // be called on the network thread.
        auto intake = std::make_shared<Intake>();
        const auto mainThread = std::this_thread::get_id();
        HttpMulti http;
        Seen seen;
        HttpRequest request = Recording(server.Url(c.path), seen, true);
        // Removes the main-thread intake that Recording installed, leaving onChunkAnyThread as the
        // only taker of the body.
        request.onChunk = nullptr;
        request.onChunkAnyThread = [intake, mainThread,
                                    refuse = c.then == Then::Refuse](std::string&& bytes) {
            std::lock_guard lock(intake->mutex);
            ++intake->pieces;
            intake->offMainThread &= std::this_thread::get_id() != mainThread;
            intake->body += bytes;
            return !refuse;
        };
        std::string atEnd;
        // Copies the body at the moment of the end. Comparing this copy, and not the final intake,
        // is what proves that the last piece came before the end.
        request.onDone = [&, intake](const HttpResult& r) {
            ++seen.ends;
            seen.result = r;
            std::lock_guard lock(intake->mutex);
            atEnd = intake->body;
        };
        const auto id = http.Start(std::move(request));
        ASSERT_NE(id, 0u);
        if (c.then == Then::Cancel) {
            ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); },
                                            [&] {
                                                std::lock_guard lock(intake->mutex);
                                                return intake->pieces > 0;
                                            }));
            // Once Cancel has returned, no further piece may be taken, so the count read right
            // after it must already be the final one.
            http.Cancel(id);
            int piecesAtCancel = 0;
            {
                std::lock_guard lock(intake->mutex);
                piecesAtCancel = intake->pieces;
            }
            PollAWhile(http);
            std::lock_guard lock(intake->mutex);
            EXPECT_EQ(intake->pieces, piecesAtCancel);
            EXPECT_EQ(seen.ends, 0);
            EXPECT_EQ(http.ActiveCount(), 0u);
            continue;
        }
        ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); }, [&] { return seen.ends > 0; }));
        PollAWhile(http);
        EXPECT_EQ(seen.ends, 1);
        EXPECT_EQ(seen.pieces, 0);  // nothing of the body came through Poll
        EXPECT_EQ(seen.result.ok, c.ok) << seen.result.error;
        EXPECT_EQ(seen.result.failure, c.failure);
        // Locals are destroyed in reverse order, so the mutex is free again before `http` is torn
        // down and can't hold up the network thread.
        std::lock_guard lock(intake->mutex);
        EXPECT_TRUE(intake->offMainThread);
        if (c.then == Then::Refuse) {
            EXPECT_EQ(intake->pieces, 1);
            EXPECT_EQ(seen.result.error, "transfer aborted");
        } else if (c.ok) {
            EXPECT_TRUE(atEnd == big) << atEnd.size() << " bytes by the end";
        } else {
            // The text sent along with the 404 isn't passed on as data; the request sees only the
            // failure.
            EXPECT_EQ(intake->pieces, 0);
        }
        EXPECT_EQ(http.ActiveCount(), 0u);
    }
}

TEST_F(HttpMultiTest, DestroyingItWithTransfersInFlightJoinsTheNetworkThreadAndCallsNothing) {
    const std::string big = RandomBytes(8 << 20, 4);
    server.Answer("/big", 200, big, "application/octet-stream");
    server.Hold("/held");
    struct Case {
        const char* name;
        bool waitForBytes;
    };
    for (const Case& c : {Case{"right after the starts", false}, Case{"while bytes arrive", true}}) {
        SCOPED_TRACE(c.name);
        // Lives outside the inner block, so the records can still be read after the HttpMulti has
        // been destroyed.
        std::vector<Seen> seen(4);
        {
            // With at most about 64 KiB waiting, an 8 MiB body can't finish in the background
            // while nobody polls, so the destructor meets transfers that are truly under way.
            HttpMulti http({}, 64 * 1024);
            http.Start(Recording(server.Url("/held"), seen[0], true));
            http.Start(Recording(server.Url("/big"), seen[1], true));
            http.Start(Recording(server.Url("/big"), seen[2], false));
            http.Start(Recording(server.Url("/held"), seen[3], false));
            if (c.waitForBytes) {
                ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); }, [&] { return !seen[1].body.empty(); }));
            }
        }
        for (const Seen& s : seen)
            EXPECT_EQ(s.ends, 0);
        // Shows that the transfer was cut off midway; had the whole body arrived, the test
        // wouldn't have covered a teardown in flight.
        EXPECT_LT(seen[1].body.size(), big.size());
    }
}

TEST_F(HttpMultiTest, AQueueRunsItsLimitAtOnceAndBeginsTheNextWithoutWaitingForPoll) {
    for (int i = 0; i < 6; ++i)
        server.Answer("/q" + std::to_string(i), 200, "answer " + std::to_string(i));
    // Slow answers overlap, so a third transfer running beside the two allowed would show up in
    // the server's maximum.
    server.SetDelay(std::chrono::milliseconds(20));
    HttpMulti http;
    const auto queue = http.AddQueue(2);
    std::vector<Seen> seen(6);
    for (int i = 0; i < 6; ++i) {
        HttpRequest request = Recording(server.Url("/q" + std::to_string(i)), seen[i], true);
        request.queue = queue;
        http.Start(std::move(request));
    }
    // No Poll: the network thread begins each waiting transfer as a running one ends.
    ASSERT_TRUE(::test::RepeatUntil([] {}, [&] { return server.Requests().size() == 6; }));
    EXPECT_LE(server.MaxInFlight(), 2);
    // In the order they were started, give or take the two that run side by side.
    const auto requests = server.Requests();
    // The number after "/q" may run at most one ahead of its position, since two transfers run
    // side by side. At position 0 either q0 or q1 passes, and at position 3 nothing above q4 does.
    for (size_t at = 0; at < requests.size(); ++at)
        EXPECT_LE(std::stoi(requests[at].path.substr(2)), static_cast<int>(at) + 1) << requests[at].path;
    ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); }, [&] { return seen[5].ends && seen[4].ends; }));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(seen[i].result.ok) << seen[i].result.error;
        EXPECT_EQ(seen[i].body, "answer " + std::to_string(i));
    }
    http.RemoveQueue(queue);
}

TEST_F(HttpMultiTest, AWaitingTransferThatIsCancelledNeverBegins) {
    server.Hold("/held");
    server.Answer("/held", 200, "held");
    server.Answer("/next", 200, "next");
    HttpMulti http;
    // With room for one, the held transfer takes the only slot and both requests for "/next" have
    // to wait.
    const auto queue = http.AddQueue(1);
    std::vector<Seen> seen(3);
    std::vector<HttpFetcher::TransferId> ids;
    for (const char* path : {"/held", "/next", "/next"}) {
        // The id is added after the start, so `ids.size()` is the index of the current request: 0,
        // 1, then 2.
        HttpRequest request = Recording(server.Url(path), seen[ids.size()], true);
        request.queue = queue;
        ids.push_back(http.Start(std::move(request)));
    }
    // Makes sure the held transfer has reached the server, and so occupies the slot, before the
    // second one is cancelled.
    ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); }, [&] { return server.Requests().size() == 1; }));
    http.Cancel(ids[1]);
    // Frees the slot. The queue must now pass over the cancelled transfer and begin the third.
    server.Release();
    ASSERT_TRUE(::test::RepeatUntil([&] { http.Poll(); }, [&] { return seen[2].ends > 0; }));
    PollAWhile(http);
    // Both waiting requests use this path, so a count of one shows that just one was sent; the
    // untouched record of the second tells which was left out.
    EXPECT_EQ(server.RequestCount("/next"), 1);
    EXPECT_EQ(seen[1].pieces + seen[1].ends, 0);
    EXPECT_TRUE(seen[0].result.ok && seen[2].result.ok);
    http.RemoveQueue(queue);
}

}  // namespace
