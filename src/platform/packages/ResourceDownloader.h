#pragma once
// Downloads a set of package archives into the package's cache folder: at most maxParallel at once, each
// retried on failure (main URL first, then the fallback), verified by size and sha256 before it is kept.
// Callbacks and completion come on the main thread, from the frame loop's poll step; writing, hashing and
// syncing the files happen on the PartFileWriter's threads.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/packages/IRemoteServices.h"
#include "platform/packages/OperationResult.h"
#include "platform/packages/PackageManifest.h"
#include "platform/packages/PartFileWriter.h"
#include "platform/time/Completion.h"
#include "platform/time/Task.h"
#include "platform/web/HttpFetcher.h"

namespace platform {

class ResourceDownloader {
  public:
    using ProgressCallback =
        std::function<void(int totalCount, int doneCount, int64_t totalBytes, int64_t doneBytes)>;
    using ErrorCallback = std::function<void(const std::string& fileName, const std::string& error)>;

    // Made by ResourcePackage::CreateResourceDownloader. The transfers run on `http` and the files are
    // written by `writer`, both of which outlive the downloader. onSucceeded runs once every file is in
    // place.
    ResourceDownloader(std::vector<PackageArchive> files, std::filesystem::path filesFolder,
                       std::shared_ptr<IRemoteServices> remote, int maxParallel, int retries,
                       int timeoutSeconds, HttpFetcher& http, PartFileWriter& writer,
                       std::function<void()> onSucceeded);
    ~ResourceDownloader();
    ResourceDownloader(const ResourceDownloader&) = delete;
    ResourceDownloader& operator=(const ResourceDownloader&) = delete;

    int TotalDownloadCount() const { return static_cast<int>(_files.size()); }
    int64_t TotalDownloadBytes() const { return _totalBytes; }
    int CurrentDownloadCount() const { return _doneCount; }
    // Files whose bytes have all arrived, counting those still being checked: what progress reports as done.
    int ReceivedCount() const;
    int64_t CurrentDownloadBytes() const;

    ProgressCallback OnDownloadProgress;
    ErrorCallback OnDownloadError;

    // The wait before the first retry of a file; each further retry of it waits twice as long.
    void SetRetryDelay(std::chrono::milliseconds first);
    // What each downloaded file must pass before it counts (run on the writer's threads); a file that
    // fails it is not tried again, since the server sent exactly what its manifest describes.
    void SetFileCheck(std::function<std::string(const std::filesystem::path&, const PackageArchive&)> check) {
        _check = std::move(check);
    }
    // The download does not start unless the folder's file system keeps this much free beside the files.
    void SetMinFreeBytes(int64_t bytes) { _minFreeBytes = bytes; }

    // Starts the transfers (once). With nothing to download it succeeds at once.
    void BeginDownload();
    // Completes when every file is done or one has run out of attempts.
    Task<OperationResult> Wait();
    bool IsDone() const { return _done; }
    bool Succeeded() const { return _done && _result.ok; }
    const std::string& Error() const { return _result.error; }
    FailureKind ErrorKind() const { return _result.kind; }

  private:
    // After each poll of the transfers: starts what may start and reports progress when it changed.
    void Tick();
    struct Intake;
    struct Item;
    void StartMore();
    void StartItem(Item& item);
    void TransferEnded(Item& item, const std::string& error);
    void ItemFailed(Item& item, const std::string& why);
    void SyncAndFinish();
    void Finish(bool ok, std::string error, FailureKind kind);
    void StopTicks();
    // Removes the part files kept for retries that will not come; true when there were any.
    bool DropKeptParts();

    std::vector<PackageArchive> _files;
    std::filesystem::path _filesFolder;
    HttpFetcher& _http;
    PartFileWriter& _writer;
    // While the transfers run: Tick after every poll of `_http`.
    uint64_t _pollWatch = 0;
    // The fetcher's queue of this download's transfers, which runs at most _maxParallel at once.
    HttpFetcher::QueueId _queue = 0;
    // How many transfers per parallel slot are handed to the queue ahead: enough that the network never
    // waits for a frame to begin the next file.
    static constexpr int kHandedOverPerSlot = 3;
    std::shared_ptr<IRemoteServices> _remote;
    int _maxParallel;
    int _retries;
    // A transfer that brings no byte for this long fails.
    int _timeoutSeconds;
    std::chrono::milliseconds _retryDelay{1000};
    std::function<void()> _onSucceeded;
    std::function<std::string(const std::filesystem::path&, const PackageArchive&)> _check;
    int64_t _minFreeBytes = 0;
    std::vector<std::unique_ptr<Item>> _items;
    int64_t _totalBytes = 0;
    int64_t _doneBytes = 0;
    int _doneCount = 0;
    int _running = 0;
    bool _started = false;
    bool _done = false;
    bool _progressDirty = false;
    // The bytes the last progress report gave.
    int64_t _reportedBytes = 0;
    OperationResult _result;
    Completion<OperationResult> _completion;
    // Empties when the downloader dies, so the writer thread's late answers are dropped.
    std::shared_ptr<bool> _alive;
};

}  // namespace platform
