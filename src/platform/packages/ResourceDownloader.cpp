#include "platform/packages/ResourceDownloader.h"

#include <sodium.h>
#include <sys/statvfs.h>

#include <atomic>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/formats/PackageNames.h"

namespace platform {

// What one attempt's bytes have come to, kept by the network thread that hands them to the writer and read
// on the main thread.
struct ResourceDownloader::Intake {
    std::atomic<int64_t> received{0};
    std::atomic<bool> tooLarge{false};
};

struct ResourceDownloader::Item {
    // Committing: the transfer has ended and the writer thread verifies and renames the file.
    enum class State { Queued, Running, Committing, Done };
    PackageArchive archive;
    State state = State::Queued;
    int failures = 0;
    HttpFetcher::TransferId transfer = 0;
    PartFileWriter::FileId file = 0;
    // The running attempt's; `received` is what it came to once it has ended.
    std::shared_ptr<Intake> intake;
    int64_t received = 0;
    // Bytes of an earlier attempt kept in the part file, asked for no more.
    int64_t kept = 0;
    // The server answered a range request with the whole file: this file always starts afresh.
    bool noRanges = false;
    // A retry waits until then.
    std::chrono::steady_clock::time_point notBefore;
    bool tooLarge = false;
    bool keepPart = false;
    // Failed in a way another attempt cannot mend.
    bool fatal = false;
    // What the last failure of this file was.
    FailureKind failureKind = FailureKind::None;
};

ResourceDownloader::ResourceDownloader(std::vector<PackageArchive> files, std::filesystem::path filesFolder,
                                       std::shared_ptr<IRemoteServices> remote, int maxParallel, int retries,
                                       int timeoutSeconds, HttpFetcher& http, PartFileWriter& writer,
                                       std::function<void()> onSucceeded)
    : _files(std::move(files)),
      _filesFolder(std::move(filesFolder)),
      _http(http),
      _writer(writer),
      _remote(std::move(remote)),
      _maxParallel(maxParallel < 1 ? 1 : maxParallel),
      _retries(retries < 0 ? 0 : retries),
      _timeoutSeconds(timeoutSeconds),
      _onSucceeded(std::move(onSucceeded)),
      _alive(std::make_shared<bool>(true)) {
    for (const auto& f : _files) {
        _totalBytes += f.size;
        auto item = std::make_unique<Item>();
        item->archive = f;
        _items.push_back(std::move(item));
    }
}

ResourceDownloader::~ResourceDownloader() {
    *_alive = false;
    StopTicks();
    bool discarded = false;
    for (auto& item : _items) {
        if (item->state != Item::State::Running) continue;
        _http.Cancel(item->transfer);
        _writer.Discard(item->file);
        discarded = true;
    }
    discarded |= DropKeptParts();
    // Leaves the cache folder settled: no part file of this download remains once it is gone.
    if (discarded) _writer.Drain();
}

int64_t ResourceDownloader::CurrentDownloadBytes() const {
    int64_t bytes = _doneBytes;
    for (const auto& item : _items) {
        if (item->state == Item::State::Running)
            bytes += item->intake ? item->intake->received.load(std::memory_order_relaxed) : item->received;
        else if (item->state == Item::State::Committing)
            bytes += item->received;
    }
    return bytes;
}

int ResourceDownloader::ReceivedCount() const {
    int count = _doneCount;
    for (const auto& item : _items)
        if (item->state == Item::State::Committing) ++count;
    return count;
}

void ResourceDownloader::BeginDownload() {
    if (_started) return;
    _started = true;
    if (sodium_init() < 0) return Finish(false, "libsodium could not be initialised", FailureKind::None);
    if (!_remote && !_items.empty())
        return Finish(false, "the package has no remote services", FailureKind::None);
    std::error_code ec;
    std::filesystem::create_directories(_filesFolder, ec);
    if (ec)
        return Finish(false, "cannot create " + _filesFolder.string() + ": " + ec.message(),
                      FailureKind::NoSpace);
    if (_items.empty()) return Finish(true, {}, FailureKind::None);
    // A download that cannot fit fails before its first byte rather than filling the disk.
    struct statvfs disk {};
    if (::statvfs(_filesFolder.c_str(), &disk) == 0) {
        const auto free = static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize);
        if (free < _totalBytes + _minFreeBytes)
            return Finish(false,
                          "not enough space: " + std::to_string(_totalBytes) + " bytes to download, " +
                              std::to_string(free) + " bytes free, " + std::to_string(_minFreeBytes) +
                              " to keep free",
                          FailureKind::NoSpace);
    }
    _queue = _http.AddQueue(_maxParallel);
    _pollWatch = _http.AddPollWatch([this] { Tick(); });
    StartMore();
}

Task<OperationResult> ResourceDownloader::Wait() {
    Completion<OperationResult> completion = _completion;
    co_return co_await completion;
}

void ResourceDownloader::Tick() {
    if (!_done) StartMore();
    // Bytes arrive on the network thread: what they came to since the last report counts as a change.
    const int64_t bytes = CurrentDownloadBytes();
    if (bytes != _reportedBytes) _progressDirty = true;
    if (!_progressDirty) return;
    _progressDirty = false;
    _reportedBytes = bytes;
    if (!OnDownloadProgress) return;
    try {
        OnDownloadProgress(TotalDownloadCount(), ReceivedCount(), _totalBytes, CurrentDownloadBytes());
    } catch (const std::exception& e) {
        Log::Error(std::string("package downloader: progress callback threw: ") + e.what());
    }
}

void ResourceDownloader::StartMore() {
    const auto now = std::chrono::steady_clock::now();
    // A call hands over at most a slot's worth, so that the start of a large download spreads over the next
    // polls (the first ends come within milliseconds) instead of making one long one.
    int started = 0;
    for (auto& item : _items) {
        // The fetcher's queue runs _maxParallel at once; the ones handed over beyond those begin the moment a
        // running one ends, without waiting for the next frame.
        if (_done || _running >= _maxParallel * kHandedOverPerSlot || started >= _maxParallel) return;
        if (item->state == Item::State::Queued && item->notBefore <= now) {
            StartItem(*item);
            ++started;
        }
    }
}

void ResourceDownloader::SetRetryDelay(std::chrono::milliseconds first) {
    _retryDelay = first < std::chrono::milliseconds(0) ? std::chrono::milliseconds(0) : first;
}

void ResourceDownloader::StartItem(Item& item) {
    const std::string& name = item.archive.name;
    if (!PackageNames::IsValidFileName(name))
        return Finish(false, "invalid file name " + name, FailureKind::Server);
    item.file = _writer.Open(_filesFolder / (name + ".part"), item.kept);
    item.received = item.kept;
    item.tooLarge = false;
    // Main URL first; after a failure the other one, alternating.
    std::string url =
        item.failures % 2 == 0 ? _remote->GetRemoteMainURL(name) : _remote->GetRemoteFallbackURL(name);
    HttpRequest request;
    request.url = url;
    // A slow link may need far longer than the time-out for a file; only a link that brings nothing for
    // that long is given up.
    request.stallSeconds = _timeoutSeconds > 0 ? _timeoutSeconds : 60;
    request.resumeFrom = item.kept;
    request.queue = _queue;
    Item* target = &item;
    item.intake = std::make_shared<Intake>();
    item.intake->received = item.kept;
    // The bytes go from the network thread straight to the writer's: none of them passes this thread. Only
    // the intake's own state and the writer (which takes appends from any thread) are touched there.
    request.onChunkAnyThread = [intake = item.intake, &writer = _writer, file = item.file,
                                limit = item.archive.size](std::string&& bytes) {
        const auto size = static_cast<int64_t>(bytes.size());
        const int64_t received = intake->received.load(std::memory_order_relaxed);
        if (received + size > limit) {
            intake->tooLarge = true;
            return false;
        }
        writer.Append(file, std::move(bytes));
        intake->received.store(received + size, std::memory_order_relaxed);
        return true;
    };
    request.onDone = [this, target](const HttpResult& result) {
        target->transfer = 0;
        // The network thread is done with this attempt: its figures are final.
        target->received = target->intake->received.load();
        target->tooLarge = target->intake->tooLarge.load();
        if (result.rangeIgnored) target->noRanges = true;
        // A broken-off answer keeps what arrived for the next attempt to go on from; anything else that
        // failed is not trusted.
        target->keepPart = !result.ok && result.failure == HttpFailure::Connection && !target->noRanges &&
                           !target->tooLarge && target->received > 0;
        std::string error = result.error;
        target->failureKind = FailureKindOf(result.failure);
        if (target->tooLarge) {
            error = "larger than the manifest says";
            target->failureKind = FailureKind::Damaged;
        }
        if (error.empty() && target->received != target->archive.size) {
            error = "size " + std::to_string(target->received) + " instead of " +
                    std::to_string(target->archive.size);
            target->failureKind = FailureKind::Damaged;
        }
        TransferEnded(*target, error);
    };
    item.state = Item::State::Running;
    ++_running;
    item.transfer = _http.Start(std::move(request));
    if (item.transfer == 0) {
        item.received = item.kept;
        item.failureKind = FailureKind::Connection;
        TransferEnded(item, "cannot start the transfer");
    }
}

void ResourceDownloader::TransferEnded(Item& item, const std::string& error) {
    --_running;
    auto& writer = _writer;
    if (!error.empty()) {
        if (item.keepPart) {
            writer.Close(item.file);
            item.kept = item.received;
        } else {
            writer.Discard(item.file);
            item.kept = 0;
        }
        item.keepPart = false;
        return ItemFailed(item, error);
    }
    item.state = Item::State::Committing;
    // The file counts as received from now on, while it is checked.
    _progressDirty = true;
    Item* target = &item;
    std::weak_ptr<bool> alive = _alive;
    writer.Commit(
        item.file, _filesFolder / item.archive.name, item.archive.sha256,
        [this, target, alive](bool ok, const std::string& why) {
            if (alive.expired() || !*alive.lock() || _done) return;
            if (!ok) {
                // Whatever was kept is gone with the failed commit.
                target->kept = 0;
                // Bytes that are not the manifest's, an archive that cannot be opened, or a disk
                // that would not take them.
                const bool undecodable = why.rfind(PartFileWriter::kCheckFailed, 0) == 0;
                target->fatal = undecodable;
                target->failureKind =
                    why == "sha256 mismatch" || undecodable ? FailureKind::Damaged : FailureKind::NoSpace;
                return ItemFailed(*target, why);
            }
            target->state = Item::State::Done;
            target->kept = 0;
            ++_doneCount;
            _doneBytes += target->archive.size;
            _progressDirty = true;
            if (_doneCount == TotalDownloadCount()) return SyncAndFinish();
            StartMore();
        },
        _check ? PartFileWriter::FileCheck(
                     [check = _check, archive = item.archive](const std::filesystem::path& path) {
                         return check(path, archive);
                     })
               : PartFileWriter::FileCheck());
    // The freed slot goes to the next file while this one is verified.
    StartMore();
}

void ResourceDownloader::SyncAndFinish() {
    std::weak_ptr<bool> alive = _alive;
    _writer.SyncFolder(_filesFolder, [this, alive](bool ok, const std::string& why) {
        if (alive.expired() || !*alive.lock()) return;
        Finish(ok, ok ? std::string() : "cannot make the downloaded files durable: " + why,
               ok ? FailureKind::None : FailureKind::NoSpace);
    });
}

void ResourceDownloader::ItemFailed(Item& item, const std::string& why) {
    const std::string& name = item.archive.name;
    _progressDirty = true;
    ++item.failures;
    Log::Warning("package downloader: " + name + " failed (" + why + "), attempt " +
                 std::to_string(item.failures) + " of " + std::to_string(_retries + 1));
    if (OnDownloadError) {
        try {
            OnDownloadError(name, why);
        } catch (const std::exception& e) {
            Log::Error(std::string("package downloader: error callback threw: ") + e.what());
        }
    }
    if (item.failures > _retries || item.fatal) {
        item.state = Item::State::Done;
        return Finish(false, "failed to download " + name + ": " + why, item.failureKind);
    }
    item.state = Item::State::Queued;
    // 1 s, 2 s, 4 s, ...: a link that flaps gets time to come back.
    item.notBefore = std::chrono::steady_clock::now() + _retryDelay * (1 << std::min(item.failures - 1, 10));
    StartMore();
}

void ResourceDownloader::Finish(bool ok, std::string error, FailureKind kind) {
    if (_done) return;
    // Stop whatever still runs: its partial files are not trusted.
    for (auto& item : _items) {
        if (item->state != Item::State::Running) continue;
        _http.Cancel(item->transfer);
        _writer.Discard(item->file);
        item->state = Item::State::Queued;
    }
    _running = 0;
    if (!ok) DropKeptParts();
    // A failed download leaves no part files behind by the time anyone hears of it.
    if (!ok) _writer.Drain();
    _done = true;
    _result.ok = ok;
    _result.error = std::move(error);
    _result.kind = ok ? FailureKind::None : kind;
    if (!ok) Log::Error("package downloader: " + _result.error);
    Tick();
    StopTicks();
    if (ok && _onSucceeded) _onSucceeded();
    _completion.Complete(_result);
}

bool ResourceDownloader::DropKeptParts() {
    bool any = false;
    for (auto& item : _items) {
        if (item->state == Item::State::Running || item->kept == 0) continue;
        _writer.Discard(_writer.Open(_filesFolder / (item->archive.name + ".part")));
        item->kept = 0;
        any = true;
    }
    return any;
}

void ResourceDownloader::StopTicks() {
    if (_queue != 0) _http.RemoveQueue(_queue);
    _queue = 0;
    if (_pollWatch == 0) return;
    _http.RemovePollWatch(_pollWatch);
    _pollWatch = 0;
}

}  // namespace platform
