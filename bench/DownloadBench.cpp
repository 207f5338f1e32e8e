// The package downloader fetching a whole package from an in-process content server on loopback, next to
// the curl command-line tool fetching the same files (then sha256sum -c of them, since the downloader
// verifies every archive), pair by pair in turns so that the machine's load falls on both alike. The frame
// loop runs paced at 60 frames a second as the app's does (or back to back, for comparison); the frame
// percentiles are of the main thread's work in the frames of the download, the sleep left out. The real
// app against nginx is bench/update_bench.sh; this one isolates the downloader.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sodium.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "StaticFiles.h"
#include "platform/app/Application.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Scheduler.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

constexpr const char* kPackage = "Big";
constexpr const char* kPackageFolder = "Tervane/Android/100/Big";

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "DownloadBench: %s\n", message.c_str());
    std::abort();
}

std::string Sha256Hex(const std::string& bytes) {
    return platform::ContentHash::Sha256Hex(bytes);
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) Die("cannot write " + path.string());
}

// The published tree: one version file, one manifest and the archives (random bytes; only downloaded,
// never opened, so they need not be zips). Returns the total archive bytes.
int64_t Publish(const fs::path& root, int archiveCount, size_t archiveSize, std::vector<std::string>* names) {
    fs::path folder = root / kPackageFolder;
    std::mt19937_64 rng(42);
    std::string archives;
    int64_t total = 0;
    for (int i = 0; i < archiveCount; ++i) {
        std::string bytes(archiveSize, '\0');
        for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
            uint64_t word = rng();
            std::copy_n(reinterpret_cast<const char*>(&word), 8, bytes.data() + at);
        }
        std::string sha = Sha256Hex(bytes);
        // The CRC of the unscrambled bytes, as the packer writes it, a block at a time so that no second
        // copy of the archive inflates the peak memory the benchmark reports.
        uLong crc = crc32_z(0, nullptr, 0);
        unsigned char block[64 * 1024];
        for (size_t at = 0; at < bytes.size(); at += sizeof block) {
            size_t n = std::min(sizeof block, bytes.size() - at);
            for (size_t k = 0; k < n; ++k)
                block[k] = static_cast<unsigned char>(static_cast<unsigned char>(bytes[at + k]) ^
                                                      TERVANE_BUNDLE_KEY);
            crc = crc32_z(crc, block, n);
        }
        std::string name = sha + ".bundle";
        WriteFile(folder / name, bytes);
        names->push_back(name);
        if (i) archives += ",";
        archives += R"({"name":")" + name + R"(","size":)" + std::to_string(bytes.size()) + R"(,"sha256":")" +
                    sha + R"(","crc32":")" + std::to_string(crc) + "\"}";
        total += static_cast<int64_t>(bytes.size());
    }
    WriteFile(folder / (std::string(kPackage) + ".version"), "1");
    WriteFile(folder / (std::string(kPackage) + "_1.manifest.json"),
              R"({"package":"Big","version":"1","archives":[)" + archives + R"(],"scenes":{},"assets":{}})");
    return total;
}

// The content server on a free loopback port, in its own thread.
class ContentServer {
  public:
    explicit ContentServer(const fs::path& root) : _files(root) {
        _server.set_keep_alive_max_count(100);
        _files.Mount(_server);
        _port = _server.bind_to_any_port("127.0.0.1");
        if (_port <= 0) Die("cannot listen on 127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ContentServer() {
        _server.stop();
        _thread.join();
    }
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port); }

  private:
    StaticFiles _files;
    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

class FolderRemote : public IRemoteServices {
  public:
    explicit FolderRemote(std::string folderUrl) : _url(std::move(folderUrl)) {}
    std::string GetRemoteMainURL(const std::string& file) override { return _url + "/" + file; }
    std::string GetRemoteFallbackURL(const std::string& file) override { return _url + "/" + file; }

  private:
    std::string _url;
};

class NothingBuiltIn : public IBuildinQueryServices {
  public:
    bool Query(const std::string&, const std::string&, const std::string&) override { return false; }
};

class NoDecryption : public IDecryptionServices {
  public:
    std::unique_ptr<AssetBundle> LoadAssetBundle(const DecryptFileInfo&) override { return nullptr; }
};

// Everything up to the transfers, as the app's update flow does it; the downloader is handed out once it
// has begun.
Task<void> StartDownload(ResourcePackage* package, std::string folderUrl,
                         std::unique_ptr<ResourceDownloader>* downloader, std::string* error) {
    HostPlayModeParameters parameters;
    parameters.buildinQueryServices = std::make_shared<NothingBuiltIn>();
    parameters.decryptionServices = std::make_shared<NoDecryption>();
    parameters.remoteServices = std::make_shared<FolderRemote>(std::move(folderUrl));
    OperationResult init = co_await package->InitializeAsync(std::move(parameters));
    if (!init.ok) {
        *error = "initialize: " + init.error;
        co_return;
    }
    VersionResult version = co_await package->RequestPackageVersionAsync();
    if (!version.ok) {
        *error = "version: " + version.error;
        co_return;
    }
    OperationResult manifest = co_await package->UpdatePackageManifestAsync(version.version);
    if (!manifest.ok) {
        *error = "manifest: " + manifest.error;
        co_return;
    }
    auto created = package->CreateResourceDownloader(10, 3, 60);
    created->BeginDownload();
    *downloader = std::move(created);
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    auto index = static_cast<size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

fs::path BenchFolder(const char* what) {
    return fs::temp_directory_path() /
           ("tervane-download-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
}

// A published package of the benchmark's shape (arguments: archive count, archive size in KiB), served from
// loopback.
struct Served {
    fs::path dir;
    std::vector<std::string> names;
    int64_t totalBytes = 0;
    std::unique_ptr<ContentServer> server;
    std::string folderUrl;
};

Served Serve(const benchmark::State& state, const char* what) {
    Served served;
    served.dir = BenchFolder(what);
    fs::remove_all(served.dir);
    served.totalBytes = Publish(served.dir / "publish", static_cast<int>(state.range(0)),
                                static_cast<size_t>(state.range(1)) * 1024, &served.names);
    served.server = std::make_unique<ContentServer>(served.dir / "publish");
    served.folderUrl = served.server->Url() + "/" + kPackageFolder;
    return served;
}

enum class Pacing { Paced, BackToBack };

// One download into a fresh cache; its wall time in seconds. Appends the main thread's work of each frame
// (µs) to `frames`.
double RunDownloader(const Served& served, Pacing pacing, std::vector<double>* frames) {
    const fs::path& dir = served.dir;
    fs::remove_all(dir / "data");
    fs::create_directories(dir / "data" / "builtin");
    Application::SetDataFolders(dir / "data" / "builtin", dir / "data" / "persistent",
                                dir / "data" / "config");
    using clock = std::chrono::steady_clock;
    constexpr auto kFrame = std::chrono::microseconds(16667);
    auto started = clock::now();
    {
        PackageSystem packages(
            {dir / "data" / "persistent" / "Packages", dir / "data" / "builtin" / "Packages"});
        Runtime rt;
        rt.AddService(packages);
        ResourcePackage* package = packages.CreatePackage(kPackage);
        if (!package) Die("cannot create the package");
        package->ClearCacheFiles();
        std::unique_ptr<ResourceDownloader> downloader;
        std::string error;
        rt.scheduler().Start(StartDownload(package, served.folderUrl, &downloader, &error), nullptr,
                             "download bench");
        while (error.empty() && !(downloader && downloader->IsDone())) {
            auto before = clock::now();
            rt.Step(1.0f / 60);
            frames->push_back(std::chrono::duration<double, std::micro>(clock::now() - before).count());
            if (pacing == Pacing::Paced) std::this_thread::sleep_until(before + kFrame);
        }
        if (!error.empty()) Die(error);
        if (!downloader->Succeeded()) Die("download: " + downloader->Error());
        if (downloader->CurrentDownloadBytes() != served.totalBytes) Die("not every byte arrived");
    }
    return std::chrono::duration<double>(clock::now() - started).count();
}

// The next start over the cache just filled: every cached archive is checked before it is trusted, and that
// must not cost a long frame either. The longest frame, in µs.
double RecheckLongestFrame(const Served& served) {
    const fs::path& dir = served.dir;
    PackageSystem packages({dir / "data" / "persistent" / "Packages", dir / "data" / "builtin" / "Packages"});
    Runtime rt;
    rt.AddService(packages);
    ResourcePackage* package = packages.CreatePackage(kPackage);
    std::unique_ptr<ResourceDownloader> downloader;
    std::string error;
    rt.scheduler().Start(StartDownload(package, served.folderUrl, &downloader, &error), nullptr, "recheck");
    double longest = 0;
    while (error.empty() && !(downloader && downloader->IsDone())) {
        auto before = std::chrono::steady_clock::now();
        rt.Step(1.0f / 60);
        longest = std::max(
            longest,
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - before).count());
    }
    if (!error.empty()) Die(error);
    if (downloader->TotalDownloadCount() != 0) Die("the next start downloaded again");
    return longest;
}

// The anchor: curl, 10 at a time over reused connections, writing the files into a fresh folder on the same
// disk, then sha256sum -c of them. Its wall time in seconds.
struct CurlAnchor {
    std::string command;
    fs::path out;

    explicit CurlAnchor(const Served& served) : out(served.dir / "curl-out") {
        fs::path config = served.dir / "curl.conf";
        fs::path sums = served.dir / "sums";
        std::ofstream conf(config), list(sums);
        for (const auto& name : served.names) {
            conf << "url = \"" << served.folderUrl << "/" << name << "\"\noutput = \""
                 << (out / name).string() << "\"\n";
            list << name.substr(0, name.find('.')) << "  " << name << "\n";
        }
        command = "curl --silent --show-error --fail --parallel --parallel-max 10 --config '" +
                  config.string() + "' 2>/dev/null && cd '" + out.string() + "' && sha256sum --quiet -c '" +
                  sums.string() + "'";
    }
    double Run() const {
        fs::remove_all(out);
        fs::create_directories(out);
        auto started = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) Die("curl or sha256sum failed: " + command);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        fs::remove_all(out);
        return seconds;
    }
};

// Arguments: archive count, archive size in KiB, pairs, paced (1) or back to back (0).
void BM_DownloadVsCurl(benchmark::State& state) {
    if (sodium_init() < 0) Die("libsodium did not start");
    Served served = Serve(state, "app");
    CurlAnchor curl(served);
    const int pairs = static_cast<int>(state.range(2));
    const Pacing pacing = state.range(3) ? Pacing::Paced : Pacing::BackToBack;
    for (auto _ : state) {
        std::vector<double> frames, appSeconds, curlSeconds, ratios;
        frames.reserve(1 << 16);
        for (int i = 0; i < pairs; ++i) {
            double app = 0, anchor = 0;
            if (i % 2 == 0) {
                app = RunDownloader(served, pacing, &frames);
                anchor = curl.Run();
            } else {
                anchor = curl.Run();
                app = RunDownloader(served, pacing, &frames);
            }
            appSeconds.push_back(app);
            curlSeconds.push_back(anchor);
            ratios.push_back(app / anchor);
        }
        state.counters["recheck_max_us"] = RecheckLongestFrame(served);
        for (auto* v : {&frames, &appSeconds, &curlSeconds, &ratios})
            std::sort(v->begin(), v->end());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const double mib = static_cast<double>(served.totalBytes) / (1024.0 * 1024.0);
        state.counters["app_ms"] = Percentile(appSeconds, 0.5) * 1000;
        state.counters["curl_ms"] = Percentile(curlSeconds, 0.5) * 1000;
        state.counters["app_MiB_per_s"] = mib / Percentile(appSeconds, 0.5);
        state.counters["curl_MiB_per_s"] = mib / Percentile(curlSeconds, 0.5);
        state.counters["ratio_min"] = ratios.front();
        state.counters["ratio_median"] = Percentile(ratios, 0.5);
        state.counters["ratio_max"] = ratios.back();
        state.counters["frames"] = static_cast<double>(frames.size());
        state.counters["p50_us"] = Percentile(frames, 0.50);
        state.counters["p99_us"] = Percentile(frames, 0.99);
        state.counters["max_us"] = frames.empty() ? 0 : frames.back();
        state.counters["frames_over_1ms"] =
            static_cast<double>(frames.end() - std::upper_bound(frames.begin(), frames.end(), 1000.0));
        state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    fs::remove_all(served.dir);
}

}  // namespace

// One large package: the frames that carry the most data at once.
BENCHMARK(BM_DownloadVsCurl)->Args({8, 8192, 3, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
// Many small archives, paced as the app is, then back to back.
BENCHMARK(BM_DownloadVsCurl)->Args({200, 256, 7, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadVsCurl)->Args({200, 256, 7, 0})->Iterations(1)->Unit(benchmark::kMillisecond);
