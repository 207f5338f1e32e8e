#include "platform/packages/PartFileWriter.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sodium.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/packages/ContentHash.h"
#include "platform/runtime/FrameWake.h"

namespace platform {

namespace {

std::string SyncDirectory(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + folder.string() + ": " + std::strerror(errno);
    std::string error;
    if (::fsync(fd) != 0) error = std::string("fsync failed: ") + std::strerror(errno);
    ::close(fd);
    return error;
}

}  // namespace

struct PartFileWriter::Job {
    enum class Kind { Open, Append, Commit, Discard, Close, Sync, Verify, Work };
    Kind kind;
    FileId id = 0;
    std::filesystem::path path;
    int64_t size = 0;   // Verify: the size the file must have
    std::string bytes;  // Append: the data; Commit and Verify: the expected sha256
    CommitCallback done;
    FileCheck check;             // Commit: run once the file has its name
    std::function<void()> work;  // Work: what runs on the lane
    std::function<void()> then;  // Work: what runs on the main thread after it
};

struct PartFileWriter::File {
    std::filesystem::path part;
    int fd = -1;
    std::string error;  // the first failure; later writes are skipped
    crypto_hash_sha256_state sha;
};

struct PartFileWriter::Lane {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::unique_ptr<Job>> jobs;
    bool busy = false;
    bool stopping = false;
    // Only this lane's thread touches its open files.
    std::map<FileId, std::unique_ptr<File>> files;
    std::thread thread;
};

PartFileWriter::PartFileWriter(int threads) {
    for (int i = 0; i < (threads < 1 ? 1 : threads); ++i)
        _lanes.push_back(std::make_unique<Lane>());
}

void PartFileWriter::StartThreads() {
    if (_threadsStarted) return;
    _threadsStarted = true;
    // Starting a thread takes tens of microseconds: the first lane starts the others, so the frame that
    // queues the first operation pays for one. Jobs queued meanwhile wait in their lanes.
    _lanes[0]->thread = std::thread([this] {
        for (size_t i = 1; i < _lanes.size(); ++i)
            _lanes[i]->thread = std::thread([this, l = _lanes[i].get()] { Run(*l); });
        Run(*_lanes[0]);
    });
}

PartFileWriter::~PartFileWriter() {
    // NOTE: in lane order: the first lane's thread has started the others' by the time it is joined.
    for (auto& lane : _lanes) {
        {
            std::lock_guard lock(lane->mutex);
            lane->stopping = true;
        }
        lane->wake.notify_all();
        if (lane->thread.joinable()) lane->thread.join();
        for (auto& [id, file] : lane->files) {
            if (file->fd >= 0) ::close(file->fd);
            std::error_code ec;
            std::filesystem::remove(file->part, ec);
        }
    }
}

void PartFileWriter::Queue(size_t lane, std::unique_ptr<Job> job, Wake wake) {
    StartThreads();
    Push(lane, std::move(job), wake);
}

void PartFileWriter::Push(size_t lane, std::unique_ptr<Job> job, Wake wake) {
    Lane& l = *_lanes[lane];
    {
        std::lock_guard lock(l.mutex);
        l.jobs.push_back(std::move(job));
    }
    if (wake == Wake::Now) l.wake.notify_one();
}

void PartFileWriter::QueueForFile(std::unique_ptr<Job> job, bool last) {
    size_t lane;
    {
        std::lock_guard lock(_mutex);
        auto it = _laneOf.find(job->id);
        if (it == _laneOf.end()) return;  // already committed or discarded
        lane = it->second;
        if (last) _laneOf.erase(it);
    }
    // The file's Open started the threads.
    Push(lane, std::move(job));
}

PartFileWriter::FileId PartFileWriter::Open(std::filesystem::path part, int64_t keep) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Open;
    job->size = keep;
    size_t lane = std::hash<std::string>{}(part.string()) % _lanes.size();
    job->path = std::move(part);
    {
        std::lock_guard lock(_mutex);
        job->id = _nextId++;
        _laneOf[job->id] = lane;
    }
    FileId id = job->id;
    // Waking a sleeping lane costs the caller a system call: the file's first bytes or its end, queued
    // behind this, wake the lane for both.
    Queue(lane, std::move(job), Wake::Later);
    return id;
}

void PartFileWriter::Append(FileId id, std::string bytes) {
    if (bytes.empty()) return;
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Append;
    job->id = id;
    job->bytes = std::move(bytes);
    QueueForFile(std::move(job), false);
}

void PartFileWriter::Commit(FileId id, std::filesystem::path target, std::string sha256Hex,
                            CommitCallback done, FileCheck check) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Commit;
    job->id = id;
    job->path = std::move(target);
    job->bytes = std::move(sha256Hex);
    job->done = std::move(done);
    job->check = std::move(check);
    QueueForFile(std::move(job), true);
}

void PartFileWriter::SyncFolder(std::filesystem::path folder, CommitCallback done) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Sync;
    job->path = std::move(folder);
    job->done = std::move(done);
    size_t lane = std::hash<std::string>{}(job->path.string()) % _lanes.size();
    Queue(lane, std::move(job));
}

void PartFileWriter::Verify(std::filesystem::path path, int64_t size, std::string sha256Hex,
                            CommitCallback done) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Verify;
    job->path = std::move(path);
    job->size = size;
    job->bytes = std::move(sha256Hex);
    job->done = std::move(done);
    size_t lane = std::hash<std::string>{}(job->path.string()) % _lanes.size();
    Queue(lane, std::move(job));
}

void PartFileWriter::Offload(std::function<void()> work, std::function<void()> done) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Work;
    job->work = std::move(work);
    job->then = std::move(done);
    const size_t lane = _nextWorkLane++ % _lanes.size();
    Queue(lane, std::move(job));
}

void PartFileWriter::Discard(FileId id) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Discard;
    job->id = id;
    QueueForFile(std::move(job), true);
}

void PartFileWriter::Close(FileId id) {
    auto job = std::make_unique<Job>();
    job->kind = Job::Kind::Close;
    job->id = id;
    QueueForFile(std::move(job), true);
}

void PartFileWriter::Drain() {
    for (auto& lane : _lanes) {
        lane->wake.notify_one();  // for an open queued without waking its lane
        std::unique_lock lock(lane->mutex);
        lane->idle.wait(lock, [&] { return lane->jobs.empty() && !lane->busy; });
    }
}

void PartFileWriter::DeliverCompletions() {
    std::deque<std::function<void()>> ready;
    {
        std::lock_guard lock(_mutex);
        ready.swap(_completions);
    }
    for (auto& c : ready)
        c();
}

void PartFileWriter::Run(Lane& lane) {
    // Hashing a file takes a while: a lane that the main thread wakes must not take the processor from it,
    // which a woken thread of the normal policy would (the frame waited for the lane's work to end).
    sched_param batch{};
    batch.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock lock(lane.mutex);
            lane.busy = false;
            if (lane.jobs.empty()) lane.idle.notify_all();
            lane.wake.wait(lock, [&] { return lane.stopping || !lane.jobs.empty(); });
            if (lane.jobs.empty()) return;  // stopping with nothing left to do
            job = std::move(lane.jobs.front());
            lane.jobs.pop_front();
            lane.busy = true;
        }
        Execute(lane, *job);
    }
}

void PartFileWriter::Finished(CommitCallback done, std::string error) {
    if (!done) return;
    Finished([done = std::move(done), error = std::move(error)] { done(error.empty(), error); });
}

void PartFileWriter::Finished(std::function<void()> completion) {
    {
        std::lock_guard lock(_mutex);
        _completions.push_back(std::move(completion));
    }
    // The caller goes on from there: a frame loop that waits hands it on now (FrameWake).
    FrameWake::Notify();
}

void PartFileWriter::Execute(Lane& lane, Job& job) {
    auto& files = lane.files;
    if (job.kind == Job::Kind::Sync) return Finished(std::move(job.done), SyncDirectory(job.path));
    if (job.kind == Job::Kind::Work) {
        try {
            job.work();
        } catch (...) {
            // Its result stays as the caller made it, which says nothing was found.
        }
        if (job.then) Finished(std::move(job.then));
        return;
    }
    if (job.kind == Job::Kind::Verify)
        return Finished(std::move(job.done), ContentHash::CheckFile(job.path, job.size, job.bytes));
    if (job.kind == Job::Kind::Open) {
        auto file = std::make_unique<File>();
        file->part = job.path;
        crypto_hash_sha256_init(&file->sha);
        if (job.size > 0) {
            file->fd = ::open(job.path.c_str(), O_RDWR | O_CLOEXEC);
            if (file->fd < 0) {
                file->error = "cannot reopen " + job.path.string() + ": " + std::strerror(errno);
            } else {
                // The kept bytes count in the hash as if they had just arrived.
                std::string buffer(1 << 16, '\0');
                int64_t left = job.size;
                while (left > 0 && file->error.empty()) {
                    ssize_t n = ::read(file->fd, buffer.data(),
                                       static_cast<size_t>(std::min<int64_t>(left, buffer.size())));
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) {
                        file->error = "the kept part of " + job.path.string() + " is shorter than expected";
                        break;
                    }
                    crypto_hash_sha256_update(&file->sha,
                                              reinterpret_cast<const unsigned char*>(buffer.data()),
                                              static_cast<size_t>(n));
                    left -= n;
                }
                if (file->error.empty() && ::ftruncate(file->fd, static_cast<off_t>(job.size)) != 0)
                    file->error = std::string("truncate failed: ") + std::strerror(errno);
            }
        } else {
            file->fd = ::open(job.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (file->fd < 0) file->error = "cannot write " + job.path.string() + ": " + std::strerror(errno);
        }
        files[job.id] = std::move(file);
        return;
    }
    auto it = files.find(job.id);
    if (it == files.end()) return;
    File& file = *it->second;
    if (job.kind == Job::Kind::Append) {
        if (!file.error.empty()) return;
        size_t off = 0;
        while (off < job.bytes.size()) {
            ssize_t n = ::write(file.fd, job.bytes.data() + off, job.bytes.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                file.error = std::string("write failed: ") + std::strerror(errno);
                return;
            }
            off += static_cast<size_t>(n);
        }
        crypto_hash_sha256_update(&file.sha, reinterpret_cast<const unsigned char*>(job.bytes.data()),
                                  job.bytes.size());
        return;
    }
    std::string error = file.error;
    if (job.kind == Job::Kind::Commit && error.empty()) {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256_final(&file.sha, digest);
        if (ContentHash::Hex(digest, sizeof digest) != job.bytes)
            error = "sha256 mismatch";
        else if (::fsync(file.fd) != 0)
            error = std::string("fsync failed: ") + std::strerror(errno);
    }
    if (file.fd >= 0) ::close(file.fd);
    std::error_code ec;
    if (job.kind == Job::Kind::Close) {
        files.erase(it);
        return;
    }
    if (job.kind == Job::Kind::Commit && error.empty()) {
        std::filesystem::rename(file.part, job.path, ec);
        if (ec) error = "rename failed: " + ec.message();
        if (!ec && job.check) {
            if (std::string fault = job.check(job.path); !fault.empty()) {
                error = kCheckFailed + fault;
                std::filesystem::remove(job.path, ec);
            }
        }
    }
    if (job.kind == Job::Kind::Discard || !error.empty()) std::filesystem::remove(file.part, ec);
    files.erase(it);
    if (job.kind == Job::Kind::Commit) Finished(std::move(job.done), std::move(error));
}

}  // namespace platform
