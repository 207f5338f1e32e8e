/*
 * Drives PartFileWriter against a real temporary folder. Open hands out an id, Append adds bytes
 * to it, and Commit or Discard ends it. The work is done on the writer's own threads and its
 * callbacks run in DeliverCompletions, so a test drains the writer and delivers before it looks at
 * a result. The last test joins the writer to HttpMulti and a loopback server, with appends on the
 * network thread and commits on the thread that polls.
 */
#include "platform/packages/PartFileWriter.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "platform/packages/ContentHash.h"
#include "platform/runtime/FrameWake.h"
#include "platform/web/HttpMulti.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class PartFileWriterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // sodium_init returns 1 when the library is already set up, which happens from the second
        // test on, so only a negative result is a failure.
        ASSERT_GE(sodium_init(), 0);
        // The process id keeps test processes that run side by side out of each other's folder.
        _dir = fs::temp_directory_path() / ("tervane-partwriter-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Waits for the writer and runs the callbacks it has finished, as the frame loop's poll would.
    void Settle() {
        // Drain has to come first: a callback becomes deliverable only when its work is done, and
        // DeliverCompletions alone could find nothing yet.
        _writer.Drain();
        _writer.DeliverCompletions();
    }

    fs::path _dir;
    // Fixture members are destroyed after TearDown has removed the folder, so a test has to settle
    // its work before it ends.
    PartFileWriter _writer{3};
};

TEST_F(PartFileWriterTest, ACommitChecksTheHashBeforeTheFileTakesItsName) {
    struct Case {
        std::string sha;
        bool ok;
    };
    const std::string bytes = "first half|second half";
    for (const Case& c :
         {Case{ContentHash::Sha256Hex(bytes), true}, Case{ContentHash::Sha256Hex("other"), false}}) {
        // Removes the file of the round before; otherwise the round with the wrong hash would find
        // "a.bundle" there and fail its last check.
        fs::remove_all(_dir / "a.bundle");
        auto id = _writer.Open(_dir / "a.bundle.part");
        _writer.Append(id, "first half|");
        _writer.Append(id, "second half");
        std::optional<std::pair<bool, std::string>> result;
        // Clears earlier wakes, so the one found below was raised after this point.
        FrameWake::Reset();
        _writer.Commit(id, _dir / "a.bundle", c.sha, [&](bool ok, const std::string& why) {
            result = {ok, why};
        });
        _writer.Drain();
        EXPECT_FALSE(result) << "callbacks wait for the main thread";
        // The deadline is now, so this asks whether a wake is already pending and does not sit
        // waiting for one.
        EXPECT_TRUE(FrameWake::WaitUntil(FrameWake::Clock::now()))
            << "a waiting frame loop is woken for them";
        _writer.DeliverCompletions();
        ASSERT_TRUE(result);
        EXPECT_EQ(result->first, c.ok) << result->second;
        // The part file is gone either way, renamed after a match and removed after a mismatch.
        EXPECT_FALSE(fs::exists(_dir / "a.bundle.part"));
        EXPECT_EQ(fs::exists(_dir / "a.bundle"), c.ok);
        if (c.ok) {
            EXPECT_EQ(Read(_dir / "a.bundle"), bytes);
        } else {
            EXPECT_EQ(result->second, "sha256 mismatch");
        }
    }
}

TEST_F(PartFileWriterTest, ARetryOfTheSamePathRunsAfterTheDiscardOfTheLastAttempt) {
    // Many rounds, so a reordering between the discard of one attempt and the open of the next would show.
    const std::string bytes = "whole file";
    for (int round = 0; round < 50; ++round) {
        auto first = _writer.Open(_dir / "b.part");
        _writer.Append(first, "broken");
        _writer.Discard(first);
        // Same path, new id, and no Drain in between: only the writer's own ordering keeps the
        // first attempt's discard from removing the file of the second.
        auto second = _writer.Open(_dir / "b.part");
        _writer.Append(second, bytes);
        bool ok = false;
        // The callback writes to a local of this round, so Settle has to run it before the round
        // ends.
        _writer.Commit(second, _dir / "b", ContentHash::Sha256Hex(bytes),
                       [&](bool done, const std::string&) { ok = done; });
        Settle();
        ASSERT_TRUE(ok) << "round " << round;
        ASSERT_EQ(Read(_dir / "b"), bytes);
    }
}

TEST_F(PartFileWriterTest, AFolderThatCannotBeWrittenFailsTheCommitWithTheReason) {
    // The folder "missing" is never created. Open still returns an id and Append takes bytes; the
    // failure is reported by the Commit.
    auto id = _writer.Open(_dir / "missing" / "c.part");
    _writer.Append(id, "x");
    std::string why;
    _writer.Commit(id, _dir / "missing" / "c", ContentHash::Sha256Hex("x"),
                   [&](bool, const std::string& w) { why = w; });
    Settle();
    EXPECT_NE(why.find("cannot write"), std::string::npos) << why;

    // After the failure the same writer still carries out other work.
    bool synced = false;
    _writer.SyncFolder(_dir, [&](bool ok, const std::string&) { synced = ok; });
    Settle();
    EXPECT_TRUE(synced);
}

// Offloaded work runs on a writer thread, its result reaches the main thread only through DeliverCompletions,
// and a piece of work that throws still reports.
TEST_F(PartFileWriterTest, OffloadedWorkRunsOnAWriterThreadAndReportsOnTheMainThread) {
    const auto mainThread = std::this_thread::get_id();
    struct Result {
        std::thread::id thread;
        int value = 0;
    };
    std::vector<std::shared_ptr<Result>> results;
    std::vector<int> reported;
    for (int i = 0; i < 8; ++i) {
        // Shared by the work, the report and the results list, so it outlives whichever of them
        // ends first.
        auto result = std::make_shared<Result>();
        results.push_back(result);
        _writer.Offload(
            [result, i] {
                result->thread = std::this_thread::get_id();
                // Thrown after the thread id is stored but before the value is, so this piece of
                // work reports the initial 0.
                if (i == 3) throw std::runtime_error("broken");
                result->value = i * 10;
            },
            [&reported, result] { reported.push_back(result->value); });
    }
    _writer.Drain();
    EXPECT_TRUE(reported.empty()) << "callbacks wait for the main thread";
    _writer.DeliverCompletions();
    ASSERT_EQ(reported.size(), results.size());
    // The pieces may finish in any order. Sorted, the two zeros are i = 0 and the broken i = 3,
    // and 30 is missing.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, (std::vector<int>{0, 0, 10, 20, 40, 50, 60, 70}));
    for (const auto& r : results)
        EXPECT_NE(r->thread, mainThread);
}

// The downloader's data path: the network thread appends what it receives, the main thread commits once the
// transfer's end reaches it (or discards a cancelled one), and every file holds exactly its body.
TEST_F(PartFileWriterTest, BytesAppendedOnTheNetworkThreadAreWholeByTheCommit) {
    ::test::LoopbackHttpServer server;
    std::mt19937 rng(7);
    std::map<std::string, std::string> bodies;
    for (int i = 0; i < 6; ++i) {
        // From 256 KiB for i = 0 to 1.5 MiB for i = 5, so that a body is likely to arrive in many
        // chunks.
        std::string body((1 + i) << 18, '\0');
        for (auto& c : body)
            c = static_cast<char>(rng());
        const std::string name = "f" + std::to_string(i);
        server.Answer("/" + name, 200, body, "application/octet-stream");
        // Has to follow Answer, because the move takes the bytes out of `body`.
        bodies[name] = std::move(body);
    }
    server.AnswerEndless("/endless");
    HttpMulti http;
    std::map<std::string, std::string> results;
    // Returns the request's handle with the writer's id, since giving up a transfer means
    // cancelling the one and discarding the other.
    auto start = [&](const std::string& name) {
        auto file = _writer.Open(_dir / (name + ".part"));
        HttpRequest request;
        request.url = server.Url("/" + name);
        request.waitForMultiplex = false;
        request.onChunkAnyThread = [this, file](std::string&& bytes) {
            _writer.Append(file, std::move(bytes));
            return true;
        };
        // The name and id are copied because this runs after `start` has returned; the maps
        // captured by reference live in the test body.
        request.onDone = [&, name, file](const HttpResult& result) {
            if (!result.ok) {
                // A failed transfer leaves an entry too, so the wait below still ends and the
                // comparison with "ok" shows the error.
                results[name] = result.error;
                return _writer.Discard(file);
            }
            _writer.Commit(file, _dir / name, ContentHash::Sha256Hex(bodies[name]),
                           [&, name](bool ok, const std::string& why) { results[name] = ok ? "ok" : why; });
        };
        return std::pair(http.Start(std::move(request)), file);
    };
    const auto [endless, endlessFile] = start("endless");
    for (const auto& [name, body] : bodies)
        start(name);
    ASSERT_TRUE(::test::RepeatUntil(
        [&] {
            _writer.DeliverCompletions();
            http.Poll();
        },
        [&] {
            std::error_code ec;
            // Waiting for bytes in endless.part makes the cancel hit a file that is partly
            // written. file_size returns the largest value on an error, which is also above 0,
            // hence the check of `ec`.
            return results.size() == bodies.size() && fs::file_size(_dir / "endless.part", ec) > 0 && !ec;
        }));
    http.Cancel(endless);
    _writer.Discard(endlessFile);
    Settle();
    for (const auto& [name, body] : bodies) {
        EXPECT_EQ(results[name], "ok") << name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of random bytes.
        EXPECT_TRUE(Read(_dir / name) == body) << name;
    }
    // Both branches of onDone lead to an entry, so no entry means that it did not run for the
    // cancelled request.
    EXPECT_FALSE(results.count("endless"));
    EXPECT_FALSE(fs::exists(_dir / "endless.part"));
}

}  // namespace
