#pragma once
// The package downloader's disk back end: a few threads that write the ".part" files of downloads, hash
// them as they grow and, when a download ends, verify the hash, fsync and rename the file into place, so
// none of that slow work happens on the frame loop; they also check files already in a cache. The folder's
// own fsync, which makes the renames durable, is done once for a whole set (SyncFolder) before anyone relies
// on it. Every operation on one part path runs on the same thread, strictly in the order it was queued (a
// retry's fresh part file never races the removal of the last attempt's); files of different paths proceed in
// parallel. Results come back on the main thread through DeliverCompletions, which the package system's poll
// calls, and each wakes a frame loop that waits (FrameWake). The package system owns one; its threads start
// with the first operation, so a system that never downloads or checks a file runs none.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class PartFileWriter {
  public:
    using FileId = uint64_t;
    // ok, and why not.
    using CommitCallback = std::function<void(bool, const std::string&)>;

    // Each file's fsync waits on the disk, not the processor, so many run at once: as many lanes as the
    // downloader's parallel transfers and more keep the syncs from trailing the network.
    explicit PartFileWriter(int threads = 16);
    ~PartFileWriter();
    PartFileWriter(const PartFileWriter&) = delete;
    PartFileWriter& operator=(const PartFileWriter&) = delete;

    // Creates (truncates) the part file; returns the id the other calls name it by. With `keep`, the first
    // `keep` bytes of an existing part file stay (and count in its hash) and appends follow them; a part
    // file shorter than that fails the commit.
    FileId Open(std::filesystem::path part, int64_t keep = 0);
    // The one call that any thread may make (the network thread that receives the bytes), between the
    // file's Open and the call that closes it; the others are the main thread's.
    void Append(FileId id, std::string bytes);
    // What else a committed file must pass, run on the writer's thread once the file has its name: the
    // fault, or empty. It may only read the file.
    using FileCheck = std::function<std::string(const std::filesystem::path&)>;

    // Checks the sha256 of everything appended, fsyncs the file and renames it to `target`, then runs
    // `check` when there is one; the file is removed when anything fails (a failed check's fault starts
    // with kCheckFailed). `done` runs on the main thread.
    void Commit(FileId id, std::filesystem::path target, std::string sha256Hex, CommitCallback done,
                FileCheck check = {});
    static constexpr const char* kCheckFailed = "cannot be opened: ";
    // Fsyncs the folder, so the renames of the commits that have reported so far survive a power loss.
    // `done` runs on the main thread.
    void SyncFolder(std::filesystem::path folder, CommitCallback done);
    // Closes and removes the part file.
    void Discard(FileId id);
    // Closes the part file and leaves it for a later Open that keeps its bytes.
    void Close(FileId id);
    // Checks that the file at `path` has `size` bytes and that sha256; `done` runs on the main thread. The
    // file is left as it is either way.
    void Verify(std::filesystem::path path, int64_t size, std::string sha256Hex, CommitCallback done);
    // Runs `work` on a writer thread, then `done` on the main thread: for a package's slow looks at texts
    // and files (a fetched manifest's parse, which archives its cache holds) that would make a long frame.
    // `work` may touch only what it owns (it is the main thread's until it runs, and `done`'s after).
    void Offload(std::function<void()> work, std::function<void()> done);
    // Blocks until every queued operation has run; callbacks still wait for DeliverCompletions.
    void Drain();
    // Main thread: runs the callbacks of finished commits.
    void DeliverCompletions();

  private:
    struct Job;
    struct File;
    struct Lane;
    // Main thread.
    void StartThreads();
    // Later: the job waits until the next one queued on its lane wakes it (or a Drain).
    enum class Wake { Now, Later };
    void Queue(size_t lane, std::unique_ptr<Job> job, Wake wake = Wake::Now);
    // Any thread, once the threads run.
    void Push(size_t lane, std::unique_ptr<Job> job, Wake wake = Wake::Now);
    // Queues on the lane of the job's file; `last` for the operation that closes the file.
    void QueueForFile(std::unique_ptr<Job> job, bool last);
    void Run(Lane& lane);
    void Execute(Lane& lane, Job& job);
    // Queues `done` for the main thread.
    void Finished(CommitCallback done, std::string error);
    void Finished(std::function<void()> completion);

    std::vector<std::unique_ptr<Lane>> _lanes;
    bool _threadsStarted = false;
    size_t _nextWorkLane = 0;  // main thread
    std::mutex _mutex;         // guards _nextId, _laneOf and _completions
    FileId _nextId = 1;
    std::map<FileId, size_t> _laneOf;
    std::deque<std::function<void()>> _completions;
};

}  // namespace platform
