// The real package update over a slow, flapping link: the content server (StaticFiles) on loopback behind
// the tests' throttling proxy, the package system with its own libcurl multi handle, the app's time-out
// (60 s without a byte), retries (3, spaced 1 s, 2 s, 4 s) and parallelism. Prints the time the update
// took, the bytes the link carried divided by the archive's size, and the tries.
//
//   tervane-throttled-update [--rate KIB_PER_S] [--size KIB] [--cut FRACTION] [--refuse SECONDS]
//
// --cut cuts the link once that fraction of the archive has gone through, then refuses connections for
// --refuse seconds (default 5).
#include <httplib.h>
#include <sodium.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "StaticFiles.h"
#include "ThrottlingProxy.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Scheduler.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Serves twice: as the folder under publish and as the path of the URL, so the server finds the
// files where the package system asks for them.
constexpr const char* kFolder = "Tervane/Android/100/Slow";

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Main and fallback are one address, so whichever the package system asks for goes through the
// throttled link.
class FolderRemote : public IRemoteServices {
  public:
    explicit FolderRemote(std::string url) : _url(std::move(url)) {}
    std::string GetRemoteMainURL(const std::string& file) override { return _url + "/" + file; }
    std::string GetRemoteFallbackURL(const std::string& file) override { return _url + "/" + file; }

  private:
    std::string _url;
};

// Written by the Update coroutine and polled by main's frame loop, so it must outlive the
// coroutine.
struct Outcome {
    bool done = false;
    bool ok = false;
    std::string error;
    int failures = 0;
};

// The URL is taken by value because the coroutine's frame must own it across suspensions; package
// and out are bare pointers that the caller keeps alive until done is set.
Task<void> Update(ResourcePackage* package, std::string url, Outcome* out) {
    HostPlayModeParameters parameters;
    parameters.remoteServices = std::make_shared<FolderRemote>(std::move(url));
    OperationResult init = co_await package->InitializeAsync(std::move(parameters));
    VersionResult version = co_await package->RequestPackageVersionAsync();
    // Starts as a failure carrying the version request's error, so that error is what gets
    // reported when the manifest step is skipped.
    OperationResult manifest{false, version.error};
    // Not in a conditional expression: g++ 12 frees a temporary of a co_await there twice.
    if (version.ok) manifest = co_await package->UpdatePackageManifestAsync(version.version);
    // Initialization is judged only here, after the later steps have run; its error comes first
    // when several steps failed.
    if (!init.ok || !manifest.ok) {
        out->error = init.ok ? manifest.error : init.error;
        out->done = true;
        co_return;
    }
    // Up to 10 transfers at once, 3 retries, 60 s without a byte. With one archive in the manifest
    // the parallelism has nothing to spread.
    auto downloader = package->CreateResourceDownloader(10, 3, 60);
    // Set before BeginDownload so that no early failure goes uncounted.
    downloader->OnDownloadError = [out](const std::string&, const std::string& why) {
        ++out->failures;
        std::fprintf(stderr, "  try %d failed: %s\n", out->failures, why.c_str());
    };
    downloader->BeginDownload();
    OperationResult result = co_await downloader->Wait();
    out->ok = result.ok;
    out->error = result.error;
    // Set last on both ways out: main stops stepping as soon as it sees it, and the other fields
    // must be final by then.
    out->done = true;
}

}  // namespace

int main(int argc, char** argv) {
    double rateKiB = 64, sizeKiB = 5760, cut = 0, refuse = 5;
    // Arguments are read in pairs: a last flag without a value is ignored, and an unknown flag is
    // skipped along with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        double value = std::atof(argv[i + 1]);
        if (flag == "--rate") rateKiB = value;
        if (flag == "--size") sizeKiB = value;
        if (flag == "--cut") cut = value;
        if (flag == "--refuse") refuse = value;
    }
    if (sodium_init() < 0) return 1;
    const fs::path dir = fs::temp_directory_path() / ("tervane-throttled-" + std::to_string(::getpid()));
    fs::remove_all(dir);

    // The default 5760 KiB is 5,898,240 bytes, at least 90 s at 64 KiB/s: longer than the 60 s
    // time-out, which counts silence and not the whole transfer.
    const auto size = static_cast<size_t>(sizeKiB * 1024);
    std::string bytes(size, '\0');
    // The fixed seed gives the same bytes, and so the same hash and file name, on every run of one
    // size.
    std::mt19937_64 rng(7);
    for (char& c : bytes)
        c = static_cast<char>(rng());
    const std::string sha = ContentHash::Sha256Hex(bytes);
    WriteFile(dir / "publish" / kFolder / (sha + ".bundle"), bytes);
    WriteFile(dir / "publish" / kFolder / "Slow.version", "1");
    WriteFile(dir / "publish" / kFolder / "Slow_1.manifest.json",
              R"({"package":"Slow","version":"1","archives":[{"name":")" + sha + R"(.bundle","size":)" +
                  std::to_string(size) + R"(,"sha256":")" + sha +
                  R"(","crc32":"0"}],"scenes":{},"assets":{}})");

    StaticFiles files(dir / "publish");
    httplib::Server server;
    files.Mount(server);
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The block ends the package system, the runtime and the proxy, in that order, before the
    // server stops and the folder is removed.
    int exitCode = 1;
    {
        test::ThrottlingProxy link(port, static_cast<int64_t>(rateKiB * 1024));
        // With a cut of 0.5 and the default size, the link breaks after 2,949,120 bytes; the
        // default 5 s of refusal is passed as 5000 ms. At 0 the link is never told to cut.
        if (cut > 0)
            link.CutAfter(static_cast<int64_t>(cut * static_cast<double>(size)),
                          std::chrono::milliseconds(static_cast<int64_t>(refuse * 1000)));
        Runtime runtime;
        PackageSystem packages(PackageSystemOptions{dir / "cache", dir / "builtin"});
        runtime.AddService(packages);
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        runtime.scheduler().Start(
            Update(packages.CreatePackage("Slow"), link.Url(std::string("/") + kFolder), &outcome), nullptr,
            "update");
        while (!outcome.done) {
            runtime.Step(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The first try is not a failure, hence the 1 added: two failures and then a success print
        // 3 tries.
        std::printf(
            "archive %.0f KiB at %.0f KiB/s, cut at %.0f%% then %.0f s refused: %s in %.1f s, sent %.3f x "
            "the archive, %d tries\n",
            sizeKiB, rateKiB, cut * 100, cut > 0 ? refuse : 0.0, outcome.ok ? "complete" : "FAILED", seconds,
            static_cast<double>(link.BytesSent()) / static_cast<double>(size), outcome.failures + 1);
        if (!outcome.ok) std::printf("  %s\n", outcome.error.c_str());
        exitCode = outcome.ok ? 0 : 1;
        // The package system is destroyed before the runtime, being declared after it, so it is
        // taken out while both still exist.
        runtime.RemoveService(packages);
    }
    // Stopping makes listen_after_bind return, without which the join would wait forever.
    server.stop();
    serving.join();
    fs::remove_all(dir);
    return exitCode;
}
