/*
 * Keeps one package of archives current and loads scenes from it. In host mode, control runs from
 * initialisation through the version request and manifest update to a downloader and then a scene
 * load; offline, initialisation leads straight to loading. A new manifest is active at once, but
 * reaches the disk after its archives are present and, if it lists scenes, one has loaded; until
 * then the last saved one is held to go back to. _verified and _absent remember what is known of
 * the cached files, and _alive tells late callbacks that the package is gone.
 */
#include "platform/packages/ResourcePackage.h"

#include <chrono>
#include <system_error>

#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/formats/PackageNames.h"
#include "platform/formats/PublishLayout.h"
#include "platform/formats/VersionFile.h"
#include "platform/io/Files.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PartFileWriter.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Completion.h"
#include "platform/web/HttpFetcher.h"

namespace platform {

namespace {

// 16 MiB (16,777,216 bytes), the most a version or manifest reply may occupy in memory.
constexpr size_t kMaxTextBytes = 16u << 20;

}  // namespace

// A request that is already running and whose result is awaited later. The body and the completion
// are shared with the request's callbacks, so the reply may arrive before or after somebody starts
// to wait for it.
struct ResourcePackage::Prefetch {
    std::string version;  // the manifest's, when it is one asked for ahead
    int timeoutSeconds = 0;
    // 0 stands for a request that did not start.
    HttpFetcher::TransferId transfer = 0;
    std::shared_ptr<std::string> body = std::make_shared<std::string>();
    Completion<HttpResult> done;
};

// Starts a download into body and returns its id, or 0 when it did not start. Both callbacks hold
// their own copies of body and done, so neither the caller's frame nor the package has to live as
// long as the transfer.
HttpFetcher::TransferId ResourcePackage::StartText(std::string url, int timeoutSeconds,
                                                   std::shared_ptr<std::string> body,
                                                   Completion<HttpResult> done) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    // The version and the manifest are asked for side by side: neither waits for the other's connection to
    // turn out to multiplex (an HTTP/1.1 one never does, and would take them one after the other).
    request.waitForMultiplex = false;
    request.onData = [body](const char* data, size_t size) {
        // Checked before the append, so the text never grows past the limit: with 16,777,000 bytes
        // held, a chunk of 216 is taken and one of 217 is refused.
        if (body->size() + size > kMaxTextBytes) return false;
        body->append(data, size);
        return true;
    };
    request.onDone = [done](const HttpResult& result) mutable { done.Complete(result); };
    return _http.Start(std::move(request));
}

// One complete attempt: starts the request and suspends until onDone completes the shared
// completion.
Task<HttpResult> ResourcePackage::FetchOnce(std::string url, int timeoutSeconds,
                                            std::shared_ptr<std::string> body) {
    Completion<HttpResult> done;
    // With an id of 0 there is no transfer to complete done, and awaiting it would suspend for
    // good, so the failure is built here instead.
    if (StartText(std::move(url), timeoutSeconds, std::move(body), done) == 0)
        co_return HttpResult{false, 0, "cannot start the request", HttpFailure::Connection};
    co_return co_await done;
}

// Sends early the request that FetchText would make as its first attempt, to the same main
// address. Null means that nothing is running (not host mode, no remote services or a failed
// start); FetchText then makes the attempt itself.
std::unique_ptr<ResourcePackage::Prefetch> ResourcePackage::StartFirstAttempt(const std::string& fileName,
                                                                              int timeoutSeconds) {
    if (_mode != Mode::Host || !_services.remoteServices) return nullptr;
    // The address is built from the bare name and the query is put back behind it: "v.txt?t=5"
    // gives "v.txt" and "?t=5". Without a '?', q is npos and substr(0, npos) is the whole name.
    const auto q = fileName.find('?');
    const std::string file = fileName.substr(0, q);
    const std::string query = q == std::string::npos ? std::string() : fileName.substr(q);
    auto started = std::make_unique<Prefetch>();
    started->timeoutSeconds = timeoutSeconds;
    started->transfer = StartText(_services.remoteServices->GetRemoteMainURL(file) + query, timeoutSeconds,
                                  started->body, started->done);
    return started->transfer != 0 ? std::move(started) : nullptr;
}

// Bets that the server still offers the active version and asks for that manifest before the
// version reply is in. If the bet is lost, RequestPackageVersionAsync drops the request.
void ResourcePackage::StartManifestPrefetch(int timeoutSeconds) {
    DropPrefetch();
    if (!_active) return;
    const std::string& version = _active->version();
    // The version becomes part of a file name in the address, so one that is not a valid name is
    // not asked for.
    if (!PackageNames::IsValidFileName(version)) return;
    _prefetch = StartFirstAttempt(PublishLayout::ManifestFileName(_name, version), timeoutSeconds);
    if (_prefetch) _prefetch->version = version;
}

// Gives up the manifest asked for ahead. It can be called at any time, as it does nothing when
// there is none.
void ResourcePackage::DropPrefetch() {
    if (!_prefetch) return;
    // A finished transfer has nothing left to cancel; its body simply goes with the Prefetch.
    if (!_prefetch->done.IsDone()) _http.Cancel(_prefetch->transfer);
    _prefetch.reset();
}

namespace {

// Synced file and folder: the saved manifest must survive a power loss with the archives it names.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text) {
    return Files::Write(path, text) == Files::WriteResult::Written;
}

// Opens a downloaded archive the way a scene load will, reads every entry through (sizes, CRCs) and
// parses each scene file it holds. Runs on a writer thread: touches only the file and its own objects.
std::string CheckArchive(const std::filesystem::path& path, const PackageArchive& archive,
                         IDecryptionServices* decryption, const std::vector<std::string>& scenePaths) {
    std::string error;
    std::unique_ptr<AssetBundle> bundle =
        decryption
            ? decryption->LoadAssetBundle(DecryptFileInfo{archive.name, path, archive.crc32Value}, &error)
            : AssetBundle::LoadFromFile(path, &error);
    // The caller's message names the file already.
    if (!bundle) return error;
    if (std::string fault = bundle->CheckEntries(); !fault.empty()) return fault;
    for (const auto& scene : scenePaths) {
        auto text = bundle->ReadText(scene, &error);
        if (!text) return "the scene " + scene + " cannot be read: " + error;
        // The third argument turns exceptions off, so malformed text gives a discarded value to
        // test for rather than a throw on the writer thread.
        Json doc = Json::parse(*text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) return "the scene " + scene + " is not a JSON object";
    }
    bundle->Unload(true);
    return {};
}

// Strips the folders and one known suffix: "Assets/Scenes/Main.scene.json" gives "Main". A path
// without '/' works too, because npos + 1 wraps to 0.
std::string SceneNameOf(const std::string& path) {
    std::string file = path.substr(path.find_last_of('/') + 1);
    // The longest suffix has to come first: with ".json" ahead of it, "Main.scene.json" would
    // become "Main.scene".
    for (const char* suffix : {".scene.json", ".json", ".unity"}) {
        std::string_view s(suffix);
        // The strict comparison keeps a file named just ".json" from ending up with an empty name.
        if (file.size() > s.size() && file.compare(file.size() - s.size(), s.size(), s) == 0)
            return file.substr(0, file.size() - s.size());
    }
    return file;
}

// Logs the error and returns it as a result in one step, so a failure that passes through here is
// logged where it is found.
OperationResult Failed(const std::string& packageName, std::string error,
                       FailureKind kind = FailureKind::None) {
    Log::Error("package " + packageName + ": " + error);
    return {false, std::move(error), kind};
}

}  // namespace

// _alive is a token, not a flag to read: callbacks that may run late hold a weak_ptr to it, which
// expires when the package is destroyed. They must test it before they touch a member.
ResourcePackage::ResourcePackage(std::string name, std::filesystem::path cacheFolder,
                                 std::filesystem::path buildinFolder, HttpFetcher& http,
                                 PartFileWriter& writer)
    : _name(std::move(name)),
      _http(http),
      _writer(writer),
      _cacheFolder(std::move(cacheFolder)),
      _buildinFolder(std::move(buildinFolder)),
      _alive(std::make_shared<bool>(true)) {}

ResourcePackage::~ResourcePackage() {
    DropPrefetch();
    for (auto& [name, bundle] : _bundles)
        bundle->Unload(false);
}

// Prepares the cache folder and adopts the saved manifest if there is a usable one. A missing or
// rejected manifest is not a failure: the package is then initialised without an active one, and
// UpdatePackageManifestAsync supplies it.
Task<OperationResult> ResourcePackage::InitializeAsync(HostPlayModeParameters parameters) {
    if (!parameters.remoteServices) {
        _initializeStatus = EOperationStatus::Failed;
        co_return Failed(_name, "host mode needs remote services");
    }
    _services = std::move(parameters);
    _mode = Mode::Host;
    // Read before the wait, to tell a repeated set-up from one that was overtaken. If two first
    // calls overlap, both see false here; whichever resumes second finds Succeed and returns
    // without putting the saved manifest over what may be active by then.
    const bool again = _initializeStatus == EOperationStatus::Succeed;
    // The folders, the clean-up and the saved manifest's read and parse wait on the disk: a writer thread
    // does them, and only the result comes back here.
    struct Prepared {
        std::error_code error;
        std::optional<std::string> text;
        std::optional<PackageManifest> manifest;
        std::string problem;
    };
    // Shared by the work on the writer thread and this coroutine, which reads it only after done
    // has completed.
    auto prepared = std::make_shared<Prepared>();
    // Preset to a failure, so work that ends before it can report its own outcome does not pass
    // for success.
    prepared->error = std::make_error_code(std::errc::io_error);
    Completion<bool> done;
    std::weak_ptr<bool> alive = _alive;
    _writer.Offload(
        [prepared, folder = _cacheFolder] {
            std::error_code ec;
            std::filesystem::create_directories(folder / "files", ec);
            // Copied before the clean-up reuses ec: a leftover that cannot be deleted does not
            // fail the initialisation.
            prepared->error = ec;
            if (ec) return;
            // Partial downloads and temporary files of an interrupted run are never trusted.
            for (const auto& entry : std::filesystem::directory_iterator(folder / "files", ec)) {
                const auto& p = entry.path();
                if (p.extension() == ".part" || p.extension() == ".tmp") std::filesystem::remove(p, ec);
            }
            prepared->text = Files::Read(folder / "manifest.json");
            if (prepared->text)
                prepared->manifest = PackageManifest::Parse(*prepared->text, &prepared->problem);
        },
        [done, alive]() mutable {
            // A package gone meanwhile leaves its flow suspended; that flow is being stopped too.
            if (!alive.expired()) done.Complete(true);
        });
    co_await done;
    // Another call has set the package up meanwhile, from the same folder.
    if (!again && _initializeStatus == EOperationStatus::Succeed) co_return OperationResult{true, {}};
    if (prepared->error) {
        _initializeStatus = EOperationStatus::Failed;
        co_return Failed(_name, "cannot create the cache folder: " + prepared->error.message());
    }
    if (prepared->text)
        UseSavedManifest(std::move(*prepared->text), std::move(prepared->manifest), prepared->problem);
    _initializeStatus = EOperationStatus::Succeed;
    co_return OperationResult{true, {}};
}

// Takes everything from the built-in folder and reads it on the calling thread. Unlike host mode,
// it fails without a valid manifest of this package, because there is no server to get one from.
Task<OperationResult> ResourcePackage::InitializeAsync(OfflinePlayModeParameters parameters) {
    // Clears what an earlier host set-up left, so that no remote or built-in query service stays
    // in use.
    _services = {};
    _services.decryptionServices = std::move(parameters.decryptionServices);
    _mode = Mode::Offline;
    auto text = Files::Read(_buildinFolder / "manifest.json");
    // Stands when the file cannot be read; otherwise Parse puts its own reason here.
    std::string error = "no built-in manifest";
    std::optional<PackageManifest> manifest;
    if (text) manifest = PackageManifest::Parse(*text, &error);
    if (!manifest || manifest->package() != _name) {
        _initializeStatus = EOperationStatus::Failed;
        co_return Failed(_name, manifest ? "built-in manifest of another package" : error);
    }
    _active = std::move(manifest);
    // The built-in manifest counts as saved, so LoadSceneAsync neither tries to write it to the
    // cache nor looks for a version to go back to.
    _activeSaved = true;
    _initializeStatus = EOperationStatus::Succeed;
    co_return OperationResult{true, {}};
}

// Makes the manifest from the cache the active one, or leaves the present state alone if it does
// not parse or belongs to another package. The raw text is kept because updates compare the
// server's reply with it.
void ResourcePackage::UseSavedManifest(std::string text, std::optional<PackageManifest> manifest,
                                       const std::string& error) {
    if (!manifest || manifest->package() != _name) {
        Log::Warning("package " + _name + ": ignoring the saved manifest: " + error);
        return;
    }
    _active = std::move(manifest);
    _activeText = std::move(text);
    _activeSaved = true;
}

// Returns why a manifest from the server must not be used, or an empty string if it may. It runs
// before the update changes any state, so a refusal leaves the active manifest in place.
std::string ResourcePackage::Refusal(const PackageManifest& manifest) const {
    int64_t total = 0;
    for (const auto& archive : manifest.archives()) {
        if (archive.size > _limits.maxFileBytes)
            return "the manifest lists " + archive.name + " of " + std::to_string(archive.size) +
                   " bytes, over the limit of " + std::to_string(_limits.maxFileBytes);
        // Added up archive by archive, so the check stops at the one that crosses the limit: with
        // a limit of 100, sizes of 60 and 50 are refused at the second, on 110. A total equal to
        // the limit passes.
        total += archive.size;
        if (total > _limits.maxPackageBytes)
            return "the manifest lists more than " + std::to_string(_limits.maxPackageBytes) +
                   " bytes, the limit of a package";
        // Cache files, _verified and _bundles are all keyed by archive name alone. A second
        // archive under a held name would be taken for the first one, so a known name must come
        // with an identical description.
        for (const auto* held : {_active ? &*_active : nullptr, _previous ? &*_previous : nullptr}) {
            const PackageArchive* known = held ? held->FindArchive(archive.name) : nullptr;
            if (known && !(*known == archive))
                return "the manifest describes " + archive.name + " (" + std::to_string(archive.size) +
                       " bytes) unlike the archive of that name held for version " + held->version() + " (" +
                       std::to_string(known->size) + " bytes)";
        }
    }
    return {};
}

// Whether version.txt already names the active version. A missing or unreadable marker counts as
// no match, which sends an update that should save the version down the longer path.
bool ResourcePackage::SavedVersionMatches() const {
    auto text = Files::Read(_cacheFolder / "version.txt");
    if (!text || !_active) return false;
    auto version = VersionFile::Parse(*text);
    return version && *version == _active->version();
}

// Reads the file on disk on each call, not the active manifest, which may be newer and still
// unsaved. Empty when there is no manifest or it does not parse.
std::string ResourcePackage::SavedManifestVersion() const {
    auto text = Files::Read(_cacheFolder / "manifest.json");
    if (!text) return {};
    auto manifest = PackageManifest::Parse(*text, nullptr);
    return manifest ? manifest->version() : std::string();
}

// Tries the main address, then the fallback, and fills *body on success alone. The name is taken
// by value because the coroutine needs it after it suspends, and the caller must keep body valid
// until the task ends.
Task<OperationResult> ResourcePackage::FetchText(std::string fileName, int timeoutSeconds, std::string* body,
                                                 std::unique_ptr<Prefetch> first) {
    if (_mode != Mode::Host || !_services.remoteServices)
        co_return OperationResult{false, "the package is not initialised for remote use"};
    // Both addresses are made from the bare name, and the query is added to each request
    // afterwards.
    std::string query;
    auto q = fileName.find('?');
    if (q != std::string::npos) {
        query = fileName.substr(q);
        fileName.resize(q);
    }
    std::string error;
    FailureKind kind = FailureKind::Connection;
    const std::string mainUrl = _services.remoteServices->GetRemoteMainURL(fileName);
    const std::string fallbackUrl = _services.remoteServices->GetRemoteFallbackURL(fileName);
    // A fallback that is the main address again would only double the wait for a server that does not
    // answer.
    const int attempts = fallbackUrl == mainUrl ? 1 : 2;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const std::string& url = attempt == 0 ? mainUrl : fallbackUrl;
        std::shared_ptr<std::string> received;
        HttpResult result;
        // A request started ahead takes the place of the main attempt. If it failed, the loop goes
        // on to the fallback as usual.
        if (attempt == 0 && first) {
            received = first->body;
            result = co_await first->done;
        } else {
            // A fresh buffer for each attempt, so bytes from a main address that broke off midway
            // do not end up in front of the fallback's reply.
            received = std::make_shared<std::string>();
            result = co_await FetchOnce(url + query, timeoutSeconds, received);
        }
        if (result.ok) {
            *body = std::move(*received);
            co_return OperationResult{true, {}};
        }
        // Overwritten by each attempt, so the caller gets the reason and kind of the last one;
        // earlier ones are in the log.
        error = url + ": " + result.error;
        kind = FailureKindOf(result.failure);
        Log::Warning("package " + _name + ": " + error);
    }
    co_return OperationResult{false, error, kind};
}

// Asks the server which version is current and, alongside, for the manifest of the active version.
// It changes no manifest: the caller passes the version on to UpdatePackageManifestAsync, which
// can pick up the manifest already on its way.
Task<VersionResult> ResourcePackage::RequestPackageVersionAsync(bool appendTimeTicks, int timeoutSeconds) {
    std::string file = PublishLayout::VersionFileName(_name);
    // The milliseconds make the address differ between requests, so a cache that goes by the full
    // address has no older reply to give.
    if (appendTimeTicks) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
        file += "?t=" + std::to_string(ms);
    }
    // Declared outside the block because it is needed after it. The block itself ends before the
    // co_await, so the hold on starts does not last through the wait.
    std::unique_ptr<Prefetch> first;
    {
        // The version and the manifest leave together, the version first.
        HeldStarts together(_http);
        first = StartFirstAttempt(file, timeoutSeconds);
        StartManifestPrefetch(timeoutSeconds);
    }
    std::string body;
    OperationResult fetched = co_await FetchText(file, timeoutSeconds, &body, std::move(first));
    auto version = fetched.ok ? VersionFile::Parse(body) : std::nullopt;
    // The manifest asked for ahead is worth keeping only if the server names the same version.
    // With "1.4" active and "1.5" in the reply, the request for 1.4 is cancelled or its body
    // discarded.
    if (!version || (_prefetch && _prefetch->version != *version)) DropPrefetch();
    if (!fetched.ok) co_return VersionResult{false, {}, Failed(_name, fetched.error).error, fetched.kind};
    if (!version)
        co_return VersionResult{
            false, {}, Failed(_name, "bad version text from the server").error, FailureKind::Server};
    co_return VersionResult{true, std::move(*version), {}};
}

// Fetches the manifest of a version, checks it and makes it active. Members that describe the
// active version are replaced only after every check has passed, so an error before that leaves
// the old version usable.
Task<OperationResult> ResourcePackage::UpdatePackageManifestAsync(std::string version,
                                                                  bool savePackageVersion,
                                                                  int timeoutSeconds) {
    if (!PackageNames::IsValidFileName(version))
        co_return Failed(_name, "bad version \"" + version + "\"", FailureKind::Server);
    // The manifest asked for beside the version request, when it is this version's.
    std::unique_ptr<Prefetch> first = std::move(_prefetch);
    // A request for another version, or with another timeout, does not fit. It goes back into
    // _prefetch so that DropPrefetch can cancel it, and first is then null, which makes FetchText
    // send its own request.
    if (first && (first->version != version || first->timeoutSeconds != timeoutSeconds)) {
        _prefetch = std::move(first);
        DropPrefetch();
    }
    std::string body;
    OperationResult fetched = co_await FetchText(PublishLayout::ManifestFileName(_name, version),
                                                 timeoutSeconds, &body, std::move(first));
    if (!fetched.ok) co_return Failed(_name, fetched.error, fetched.kind);
    // The saved manifest again, every archive of it checked in this run: nothing to parse, look for or
    // write (the usual update of a package that is up to date).
    if (_active && _activeSaved && body == _activeText && _active->version() == version &&
        (!savePackageVersion || SavedVersionMatches()) && AllVerified()) {
        _absent.clear();
        co_return OperationResult{true, {}};
    }
    // The text is moved into the result for parsing on a writer thread and moved back afterwards,
    // so it is not copied.
    std::shared_ptr<ManifestLook> look = co_await LookAtManifest(std::move(body));
    body = std::move(look->text);
    std::optional<PackageManifest>& manifest = look->manifest;
    if (!manifest) co_return Failed(_name, look->error, FailureKind::Server);
    // The manifest must name the package and version asked for, whatever the address it came from.
    if (manifest->package() != _name || manifest->version() != version)
        co_return Failed(_name, "the manifest is of " + manifest->package() + " " + manifest->version(),
                         FailureKind::Server);
    if (std::string refused = Refusal(*manifest); !refused.empty())
        co_return Failed(_name, refused, FailureKind::Server);
    // The saved manifest again: nothing to write, nothing to go back to.
    if (_active && _activeSaved && body == _activeText && (!savePackageVersion || SavedVersionMatches())) {
        co_await VerifyCachedFiles(look->present);
        co_return OperationResult{true, {}};
    }
    // The saved manifest stays the one to go back to until a scene of the new one has loaded.
    if (_active && _activeSaved) {
        _previous = std::move(_active);
        _previousText = std::move(_activeText);
    }
    _active = std::move(manifest);
    _activeText = std::move(body);
    _saveVersion = savePackageVersion;
    _activeSaved = false;
    co_await VerifyCachedFiles(look->present);
    // Without scenes there is no scene load to wait for, so a complete package is saved here; an
    // incomplete one is saved when its downloader finishes. As nothing is missing at this point, a
    // false result means that a write failed.
    if (!_active->HasScenes() && MissingFiles().empty() && !SaveActiveManifest())
        co_return Failed(_name, "cannot save the manifest in the cache", FailureKind::NoSpace);
    co_return OperationResult{true, {}};
}

// Parses the manifest and notes which of its archives have a file in the cache, all on a writer
// thread. The work uses copies and the shared look, not the package, which may be destroyed
// meanwhile.
Task<std::shared_ptr<ResourcePackage::ManifestLook>> ResourcePackage::LookAtManifest(std::string text) {
    auto look = std::make_shared<ManifestLook>();
    look->text = std::move(text);
    const bool host = _mode == Mode::Host;
    const std::filesystem::path files = _cacheFolder / "files";
    Completion<bool> done;
    std::weak_ptr<bool> alive = _alive;
    _writer.Offload(
        [look, host, files] {
            look->manifest = PackageManifest::Parse(look->text, &look->error);
            if (!look->manifest || !host) return;
            for (const auto& archive : look->manifest->archives()) {
                // The name is about to be joined to a path, so one that is not a plain file name
                // is passed over; IsCached turns it down as well.
                if (!PackageNames::IsValidFileName(archive.name)) continue;
                std::error_code ec;
                // This shows presence only. Size and hash are checked later by VerifyCachedFiles.
                if (std::filesystem::is_regular_file(files / archive.name, ec))
                    look->present.insert(archive.name);
            }
        },
        [done, alive]() mutable {
            // A package gone meanwhile leaves its flow suspended; that flow is being stopped too.
            if (!alive.expired()) done.Complete(true);
        });
    co_await done;
    co_return look;
}

// Hashes the present archives that are not yet verified, on the writer, and resumes after the
// last. It rebuilds _absent for the active manifest. The caller must keep the set alive until the
// task ends, since it is taken by reference.
Task<void> ResourcePackage::VerifyCachedFiles(const std::set<std::string>& present) {
    if (!_active || _mode != Mode::Host) co_return;
    _absent.clear();
    struct Pending {
        // Checks still outstanding. With three files queued it goes 3, 2, 1, 0, and the callback
        // that reaches 0 wakes the coroutine.
        int left = 0;
        Completion<bool> all;
    };
    auto pending = std::make_shared<Pending>();
    std::weak_ptr<bool> alive = _alive;
    for (const auto& archive : _active->archives()) {
        if (!PackageNames::IsValidFileName(archive.name) || _verified.count(archive.name)) continue;
        if (!present.count(archive.name)) {
            // Lets IsCached answer without going to the disk.
            _absent.insert(archive.name);
            continue;
        }
        auto path = _cacheFolder / "files" / archive.name;
        ++pending->left;
        // The name and path are copied into the callback because the active manifest, which owns
        // archive, may be replaced before the check ends.
        _writer.Verify(path, archive.size, archive.sha256,
                       [this, alive, pending, name = archive.name, path](bool ok, const std::string& why) {
                           // A package gone meanwhile leaves its flow suspended; that flow is being stopped
                           // too.
                           if (alive.expired()) return;
                           if (ok) {
                               _verified.insert(name);
                           } else {
                               Log::Warning("package " + _name + ": removing damaged cache file " + name +
                                            " (" + why + ")");
                               std::error_code removeError;
                               // The file is then in neither set, so IsCached looks on the disk,
                               // does not find it, and the archive counts as missing and is
                               // downloaded again.
                               std::filesystem::remove(path, removeError);
                           }
                           if (--pending->left == 0) pending->all.Complete(true);
                       });
    }
    // With nothing queued no callback would complete the wait, so the coroutine must not begin it.
    if (pending->left == 0) co_return;
    Completion<bool> all = pending->all;
    co_await all;
}

// Needs an active manifest; the caller tests for one first. It goes by what was verified in this
// run and does not look at the disk.
bool ResourcePackage::AllVerified() const {
    for (const auto& archive : _active->archives())
        if (!_verified.count(archive.name)) return false;
    return true;
}

// Whether the cache holds a good copy. The answer comes from _verified and _absent where possible;
// otherwise the file is hashed on the calling thread, which can take long for a large archive. It
// also updates _verified and deletes a damaged file, hence not const.
bool ResourcePackage::IsCached(const PackageArchive& archive) {
    if (!PackageNames::IsValidFileName(archive.name)) return false;
    const bool verified = _verified.count(archive.name) > 0;
    // _verified outranks _absent: an archive downloaded after the last scan is in both sets, as
    // the download does not take it out of _absent.
    if (!verified && _absent.count(archive.name)) return false;
    auto path = _cacheFolder / "files" / archive.name;
    std::error_code ec;
    if (verified) {
        if (std::filesystem::is_regular_file(path, ec)) return true;
        // The file has vanished since it was verified, so the record is withdrawn. If _absent does
        // not settle the matter, the full check below decides.
        _verified.erase(archive.name);
        if (_absent.count(archive.name)) return false;
    }
    // CheckFile returns an empty string for a match. The test for a regular file comes first so
    // that a missing one is not hashed.
    if (!std::filesystem::is_regular_file(path, ec) ||
        !ContentHash::CheckFile(path, archive.size, archive.sha256).empty()) {
        // Separates a damaged file, which is logged and removed, from one that was simply not
        // there.
        if (std::filesystem::exists(path, ec)) {
            Log::Warning("package " + _name + ": removing damaged cache file " + archive.name);
            std::filesystem::remove(path, ec);
        }
        return false;
    }
    _verified.insert(archive.name);
    return true;
}

// Offline, every archive counts as built in without a look at the disk; OpenArchive finds out
// whether the file exists. In host mode the query service decides, and without one nothing is
// built in.
bool ResourcePackage::IsBuildin(const PackageArchive& archive) const {
    if (_mode == Mode::Offline) return true;
    return _services.buildinQueryServices &&
           _services.buildinQueryServices->Query(_name, archive.name, archive.crc32);
}

// The archives of the active manifest still to be downloaded. The list is also empty when there is
// no active manifest, so callers that must tell the two apart test _active themselves. It can hash
// files through IsCached.
std::vector<PackageArchive> ResourcePackage::MissingFiles() {
    std::vector<PackageArchive> missing;
    if (!_active) return missing;
    for (const auto& archive : _active->archives())
        if (!IsCached(archive) && !IsBuildin(archive)) missing.push_back(archive);
    return missing;
}

// Commits the active version to the cache and then clears out older archives. True also means that
// there was nothing to save; false means wrong mode, missing archives or a failed write, and the
// manifest then stays unsaved for a later try.
bool ResourcePackage::SaveActiveManifest() {
    if (!_active || _activeSaved) return true;
    if (_mode != Mode::Host || !MissingFiles().empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(_cacheFolder, ec);
    // The manifest is what a later run trusts; the version marker follows it, so a crash between the two
    // leaves a marker that is behind, never one naming a version whose manifest is not there.
    if (!WriteFileAtomically(_cacheFolder / "manifest.json", _activeText)) return false;
    // A failure here returns before _activeSaved is set, so no archive is deleted and the next
    // call writes both files again.
    if (_saveVersion && !WriteFileAtomically(_cacheFolder / "version.txt", _active->version())) return false;
    _activeSaved = true;
    Log::Info("package " + _name + ": version " + _active->version() + " is complete in the cache");
    // Archives of older versions are no longer needed once the new manifest is the saved one.
    for (const auto& entry : std::filesystem::directory_iterator(_cacheFolder / "files", ec)) {
        std::string file = entry.path().filename().string();
        if (!_active->FindArchive(file) && entry.is_regular_file(ec)) {
            std::filesystem::remove(entry.path(), ec);
            // Keeps _verified in step with the disk.
            _verified.erase(file);
        }
    }
    return true;
}

// Builds a downloader for what is missing now. Without an active manifest it logs an error and
// returns one with an empty list, not null.
std::unique_ptr<ResourceDownloader> ResourcePackage::CreateResourceDownloader(int maxParallel, int retries,
                                                                              int timeoutSeconds) {
    std::vector<PackageArchive> missing;
    if (!_active)
        Log::Error("package " + _name + ": no active manifest to download for");
    else
        missing = MissingFiles();
    // The completion callback may run after the package is gone or another version has become
    // active, so it carries the token and the version it was made for.
    std::weak_ptr<bool> alive = _alive;
    std::string version = _active ? _active->version() : std::string();
    std::vector<std::string> names;
    // Copied before the list is moved into the downloader; the callback needs the names
    // afterwards.
    for (const auto& m : missing)
        names.push_back(m.name);
    auto downloader = std::make_unique<ResourceDownloader>(
        std::move(missing), _cacheFolder / "files", _services.remoteServices, maxParallel, retries,
        timeoutSeconds, _http, _writer, [this, alive, version, names = std::move(names)] {
            if (alive.expired()) return;
            // Recorded without hashing again here, so IsCached then only looks whether the files
            // still exist.
            for (const auto& n : names)
                _verified.insert(n);
            // Saves only if the same version is still active. A package with scenes waits for
            // LoadSceneAsync to save it after the first successful load.
            if (_active && _active->version() == version && !_active->HasScenes() && !SaveActiveManifest())
                Log::Error("package " + _name + ": cannot save the manifest in the cache");
        });
    downloader->SetRetryDelay(_retryDelay);
    downloader->SetMinFreeBytes(_limits.minFreeBytes);
    if (_limits.checkArchives && _active) {
        // The scene files of each archive, copied: the check runs on the writer's threads.
        std::map<std::string, std::vector<std::string>> scenes;
        for (const auto& [path, archive] : _active->scenes())
            scenes[archive].push_back(path);
        // The callback owns the map and its handle to the decryption service, so it does not
        // depend on the package. An archive without scenes gets an empty list, and its entries
        // alone are checked.
        downloader->SetFileCheck([decryption = _services.decryptionServices, scenes = std::move(scenes)](
                                     const std::filesystem::path& path, const PackageArchive& archive) {
            return CheckArchive(
                path, archive, decryption.get(),
                scenes.count(archive.name) ? scenes.at(archive.name) : std::vector<std::string>{});
        });
    }
    return downloader;
}

// Returns the open bundle of an archive and opens it on first use. _bundles owns it, so callers
// must not delete the pointer. On failure the result is null and *error holds the reason.
AssetBundle* ResourcePackage::OpenArchive(const PackageArchive& archive, std::string* error) {
    auto it = _bundles.find(archive.name);
    // An archive already open is returned without another look at its file.
    if (it != _bundles.end()) return it->second.get();
    std::filesystem::path path;
    std::error_code ec;
    // A cached copy is preferred; the built-in one is used only if its file is really there,
    // because IsBuildin can say yes without looking at the disk.
    if (_mode == Mode::Host && IsCached(archive)) {
        path = _cacheFolder / "files" / archive.name;
    } else if (IsBuildin(archive) && std::filesystem::is_regular_file(_buildinFolder / archive.name, ec)) {
        path = _buildinFolder / archive.name;
    } else {
        *error = archive.name + " is neither in the cache nor built in";
        return nullptr;
    }
    std::unique_ptr<AssetBundle> bundle;
    if (_services.decryptionServices) {
        bundle = _services.decryptionServices->LoadAssetBundle(
            DecryptFileInfo{archive.name, path, archive.crc32Value});
        if (!bundle) *error = "cannot open " + archive.name;
    } else {
        bundle = AssetBundle::LoadFromFile(path, error);
    }
    if (!bundle) return nullptr;
    auto* raw = bundle.get();
    _bundles.emplace(archive.name, std::move(bundle));
    return raw;
}

// Loads a scene and settles the fate of an unsaved version: success saves it, failure goes back to
// the previous one if that is still complete.
Task<OperationResult> ResourcePackage::LoadSceneAsync(std::string scenePath, LoadSceneMode mode) {
    OperationResult loaded = co_await LoadSceneOnce(scenePath, mode);
    if (loaded.ok) {
        // A version counts as complete only once one of its scenes has loaded.
        if (!_activeSaved && !SaveActiveManifest())
            Log::Error("package " + _name + ": cannot save the manifest in the cache");
        co_return loaded;
    }
    // Going back is possible only while the new version is unsaved and every archive of the old
    // one is still at hand. The failed result is returned all the same; the caller has to load
    // again to get the scene from the old version.
    if (!_activeSaved && _previous && AllPresent(*_previous)) {
        Log::Warning("package " + _name + ": version " + _active->version() + " does not load; version " +
                     _previous->version() + " stays active");
        _active = std::move(_previous);
        _activeText = std::move(_previousText);
        _activeSaved = true;
        // Moving out of an optional leaves it engaged with a moved-from value, so without the
        // reset _previous would still look like a version to go back to.
        _previous.reset();
        _previousText.clear();
    }
    co_return loaded;
}

// Asks the same of a given manifest as MissingFiles does of the active one, but stops at the first
// archive that is missing.
bool ResourcePackage::AllPresent(const PackageManifest& manifest) {
    for (const auto& archive : manifest.archives())
        if (!IsCached(archive) && !IsBuildin(archive)) return false;
    return true;
}

// One load attempt, without saving or going back. Each step needs the one before: manifest,
// archive, open bundle, scene text, and then the frame loop that runs the load.
Task<OperationResult> ResourcePackage::LoadSceneOnce(std::string scenePath, LoadSceneMode mode) {
    if (!_active) co_return Failed(_name, "no active manifest");
    if (!PackageNames::IsValidAssetPath(scenePath)) co_return Failed(_name, "bad scene path");
    // Points into _active, which may be replaced while the coroutine is suspended, so it is used
    // only before the wait.
    const PackageArchive* archive = _active->ArchiveOfScene(scenePath);
    if (!archive) co_return Failed(_name, "no archive holds the scene " + scenePath);
    std::string error;
    AssetBundle* bundle = OpenArchive(*archive, &error);
    if (!bundle) co_return Failed(_name, error);
    auto text = bundle->ReadText(scenePath, &error);
    if (!text) co_return Failed(_name, "cannot read " + scenePath + ": " + error);
    Runtime* rt = Runtime::TryGet();
    if (!rt) co_return Failed(_name, "no frame loop is running");
    auto op =
        rt->scenes().LoadSceneFromText(SceneNameOf(scenePath), scenePath, std::move(*text), bundle, mode);
    if (!op) co_return Failed(_name, "the scene load was refused");
    // A named awaitable: g++ 12 destroys a temporary one in a co_await expression twice.
    WaitUntil loaded{[op] { return op->isDone || !op->error.empty(); }};
    // The wait ends on an error as well as on isDone, so a load that fails without being marked
    // done does not suspend the flow for good.
    co_await loaded;
    if (!op->error.empty()) co_return Failed(_name, "loading " + scenePath + ": " + op->error);
    co_return OperationResult{true, {}};
}

// Does nothing when no runtime exists.
void ResourcePackage::UnloadUnusedAssets() {
    if (Runtime* rt = Runtime::TryGet()) rt->resources().UnloadUnused();
}

void ResourcePackage::ClearCacheFiles() {
    std::error_code ec;
    // The folder is "<cache root>/<checked package name>", so this never reaches outside the cache.
    std::filesystem::remove_all(_cacheFolder, ec);
    if (ec) Log::Warning("package " + _name + ": cannot clear the cache: " + ec.message());
    // The records describe files that have just been removed. The active manifest stays in memory
    // but counts as unsaved, so SaveActiveManifest will write it again once its archives are back.
    _verified.clear();
    _activeSaved = false;
}

}  // namespace platform
