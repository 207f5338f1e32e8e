#include "platform/packages/ResourceDownloader.h"
#include "platform/packages/ContentHash.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cstdio>
#include <system_error>

#include "platform/app/Log.h"
#include "platform/packages/ContentHash.h"
#include "platform/web/HttpMulti.h"
#include "platform/packages/PackageNames.h"
#include "platform/packages/PackageSystem.h"

namespace platform {

namespace {

void SyncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

struct ResourceDownloader::Item {
    enum class State { Queued, Running, Done };
    PackageArchive archive;
    State state = State::Queued;
    int failures = 0;
    HttpMulti::TransferId transfer = 0;
    int fd = -1;
    int64_t received = 0;
    bool writeFailed = false;
    bool tooLarge = false;
    crypto_hash_sha256_state sha;
};

ResourceDownloader::ResourceDownloader(std::vector<PackageArchive> files, std::filesystem::path filesFolder,
                                       std::shared_ptr<IRemoteServices> remote, int maxParallel, int retries,
                                       int timeoutSeconds, std::function<void()> onSucceeded)
    : _files(std::move(files)),
      _filesFolder(std::move(filesFolder)),
      _remote(std::move(remote)),
      _maxParallel(maxParallel < 1 ? 1 : maxParallel),
      _retries(retries < 0 ? 0 : retries),
      _timeoutSeconds(timeoutSeconds),
      _onSucceeded(std::move(onSucceeded)) {
    for (const auto& f : _files) {
        _totalBytes += f.size;
        auto item = std::make_unique<Item>();
        item->archive = f;
        _items.push_back(std::move(item));
    }
}

ResourceDownloader::~ResourceDownloader() {
    PackageSystem::UnregisterDownloader(this);
    for (auto& item : _items) {
        if (item->state != Item::State::Running) continue;
        PackageSystem::CancelTransfer(item->transfer);
        if (item->fd >= 0) ::close(item->fd);
        std::error_code ec;
        std::filesystem::remove(_filesFolder / (item->archive.name + ".part"), ec);
    }
}

int64_t ResourceDownloader::CurrentDownloadBytes() const {
    int64_t bytes = _doneBytes;
    for (const auto& item : _items)
        if (item->state == Item::State::Running) bytes += item->received;
    return bytes;
}

void ResourceDownloader::BeginDownload() {
    if (_started) return;
    _started = true;
    if (sodium_init() < 0) return Finish(false, "libsodium could not be initialised");
    if (!_remote && !_items.empty()) return Finish(false, "the package has no remote services");
    std::error_code ec;
    std::filesystem::create_directories(_filesFolder, ec);
    if (ec) return Finish(false, "cannot create " + _filesFolder.string() + ": " + ec.message());
    if (_items.empty()) return Finish(true, {});
    PackageSystem::RegisterDownloader(this);
    StartMore();
}

Task<OperationResult> ResourceDownloader::Wait() {
    Completion<OperationResult> completion = _completion;
    co_return co_await completion;
}

void ResourceDownloader::Tick() {
    if (!_progressDirty) return;
    _progressDirty = false;
    if (!OnDownloadProgress) return;
    try {
        OnDownloadProgress(TotalDownloadCount(), _doneCount, _totalBytes, CurrentDownloadBytes());
    } catch (const std::exception& e) {
        Log::Error(std::string("package downloader: progress callback threw: ") + e.what());
    }
}

void ResourceDownloader::StartMore() {
    for (auto& item : _items) {
        if (_done || _running >= _maxParallel) return;
        if (item->state == Item::State::Queued) StartItem(*item);
    }
}

void ResourceDownloader::StartItem(Item& item) {
    const std::string& name = item.archive.name;
    if (!PackageNames::IsValidFileName(name)) return Finish(false, "invalid file name " + name);
    auto part = _filesFolder / (name + ".part");
    item.fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (item.fd < 0) return Finish(false, "cannot write " + part.string());
    item.received = 0;
    item.writeFailed = false;
    item.tooLarge = false;
    crypto_hash_sha256_init(&item.sha);
    // Main URL first; after a failure the other one, alternating.
    std::string url =
        item.failures % 2 == 0 ? _remote->GetRemoteMainURL(name) : _remote->GetRemoteFallbackURL(name);
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = _timeoutSeconds;
    Item* target = &item;
    request.onData = [this, target](const char* data, size_t size) {
        if (target->received + static_cast<int64_t>(size) > target->archive.size) {
            target->tooLarge = true;
            return false;
        }
        size_t off = 0;
        while (off < size) {
            ssize_t n = ::write(target->fd, data + off, size - off);
            if (n <= 0) {
                target->writeFailed = true;
                return false;
            }
            off += static_cast<size_t>(n);
        }
        crypto_hash_sha256_update(&target->sha, reinterpret_cast<const unsigned char*>(data), size);
        target->received += static_cast<int64_t>(size);
        _progressDirty = true;
        return true;
    };
    request.onDone = [this, target](const HttpResult& result) {
        target->transfer = 0;
        std::string error = result.error;
        if (target->writeFailed) error = "write failed";
        if (target->tooLarge) error = "larger than the manifest says";
        bool ok = error.empty();
        if (ok && target->received != target->archive.size) {
            ok = false;
            error = "size " + std::to_string(target->received) + " instead of " +
                    std::to_string(target->archive.size);
        }
        if (ok) {
            unsigned char digest[crypto_hash_sha256_BYTES];
            crypto_hash_sha256_final(&target->sha, digest);
            if (ContentHash::Hex(digest, sizeof digest) != target->archive.sha256) {
                ok = false;
                error = "sha256 mismatch";
            }
        }
        FinishItem(*target, ok, error);
    };
    item.state = Item::State::Running;
    ++_running;
    item.transfer = PackageSystem::Http().Start(std::move(request));
    if (item.transfer == 0) FinishItem(item, false, "cannot start the transfer");
}

void ResourceDownloader::FinishItem(Item& item, bool ok, const std::string& error) {
    --_running;
    const std::string& name = item.archive.name;
    auto part = _filesFolder / (name + ".part");
    std::error_code ec;
    std::string why = error;
    if (ok) {
        if (::fsync(item.fd) != 0) {
            ok = false;
            why = "fsync failed";
        }
    }
    ::close(item.fd);
    item.fd = -1;
    if (ok) {
        std::filesystem::rename(part, _filesFolder / name, ec);
        if (ec) {
            ok = false;
            why = "rename failed: " + ec.message();
        } else {
            SyncFolder(_filesFolder);
        }
    }
    if (!ok) std::filesystem::remove(part, ec);
    _progressDirty = true;
    if (ok) {
        item.state = Item::State::Done;
        ++_doneCount;
        _doneBytes += item.archive.size;
        if (_doneCount == TotalDownloadCount()) return Finish(true, {});
        return StartMore();
    }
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
    if (item.failures > _retries) {
        item.state = Item::State::Done;
        return Finish(false, "failed to download " + name + ": " + why);
    }
    item.state = Item::State::Queued;
    StartMore();
}

void ResourceDownloader::Finish(bool ok, std::string error) {
    if (_done) return;
    // Stop whatever still runs: its partial files are not trusted.
    for (auto& item : _items) {
        if (item->state != Item::State::Running) continue;
        PackageSystem::CancelTransfer(item->transfer);
        if (item->fd >= 0) ::close(item->fd);
        item->fd = -1;
        std::error_code ec;
        std::filesystem::remove(_filesFolder / (item->archive.name + ".part"), ec);
        item->state = Item::State::Queued;
    }
    _running = 0;
    _done = true;
    _result.ok = ok;
    _result.error = std::move(error);
    if (!ok) Log::Error("package downloader: " + _result.error);
    Tick();
    PackageSystem::UnregisterDownloader(this);
    if (ok && _onSucceeded) _onSucceeded();
    _completion.Complete(_result);
}

}  // namespace platform
