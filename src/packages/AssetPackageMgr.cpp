#include "packages/AssetPackageMgr.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "packages/FileStreamDecryption.h"
#include "packages/GameQueryServices.h"
#include "packages/HotUpdateCanvas.h"
#include "packages/RemoteServices.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/formats/PublishLayout.h"
#include "platform/object/Component.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourceDownloader.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/time/Scheduler.h"
#include "platform/time/Time.h"

using platform::Log;
using platform::OperationResult;
using platform::Task;

namespace {

constexpr int kTimeoutSeconds = 60;
constexpr int kMaxParallelDownloads = 10;
constexpr int kDownloadRetries = 3;

// NOTE: the system is owned beside the runtime (main.cpp, or a test) and outlives every flow started here.
platform::PackageSystem*& SystemSlot() {
    static platform::PackageSystem* system = nullptr;
    return system;
}

bool IsRemoteMode() {
    return GameStatic::UpdateMode == UpdateMode::HostPlayMode ||
           GameStatic::UpdateMode == UpdateMode::WebPlayMode;
}

std::string Format(std::string text, const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string token(1, '{');
        token += std::to_string(i);
        token += '}';
        if (auto at = text.find(token); at != std::string::npos) text.replace(at, token.size(), args[i]);
    }
    return text;
}

// Two decimals, a tie going to the even neighbour, whatever the floating-point environment says.
double RoundToEven2(double value) {
    double scaled = value * 100;
    double low = std::floor(scaled);
    double fraction = scaled - low;
    double rounded = fraction < 0.5   ? low
                     : fraction > 0.5 ? low + 1
                                      : (std::fmod(low, 2) == 0 ? low : low + 1);
    return rounded / 100;
}

std::string DisplaySize(int64_t bytes) {
    return CommonTools::GetDisplaySize(static_cast<float>(bytes));
}

// Each call to the updater is skipped when there is none; one that is a scene component is held weakly, so
// an answer given after it is gone is dropped.
class UpdaterLink {
  public:
    explicit UpdaterLink(IUpdater* updater)
        : _updater(updater),
          _component(dynamic_cast<platform::Component*>(updater)),
          _isComponent(_component) {}

    IUpdater* Get() const { return _isComponent && !_component ? nullptr : _updater; }

  private:
    IUpdater* _updater;
    platform::Ref<platform::Component> _component;
    bool _isComponent;
};

void Finish(const UpdaterLink& link) {
    if (auto* u = link.Get()) u->OnProgress(1);
    if (auto* u = link.Get()) u->OnMessage("正在解压资源中，请耐心等待！");
    if (auto* u = link.Get()) u->OnUpdateFinish(true, std::nullopt);
}

// What a parent reads first in the failure dialog; the technical text follows in smaller print.
std::string Explanation(platform::FailureKind kind) {
    switch (kind) {
        case platform::FailureKind::Connection:
            return "无法连接到服务器，请检查网络后重试。";
        case platform::FailureKind::Server:
            return "服务器暂时无法提供课程内容，请稍后重试。";
        case platform::FailureKind::Damaged:
            return "下载的课程内容已损坏，请重新加载。";
        case platform::FailureKind::NoSpace:
            return "设备存储空间不足，请清理空间后重试。";
        case platform::FailureKind::None:
            break;
    }
    return {};
}

// The failure dialog: the second button quits, the first reports the failure to the updater. With a
// `content`, it explains and the error follows in smaller text.
void ShowFailure(const std::string& title, const std::string& error, const std::string& finishPrefix,
                 const UpdaterLink& link, const std::string& content = {}) {
    if (!HotUpdateCanvas::Instance) {
        Log::Warning(title + ":" + error);
        return;
    }
    if (content.empty()) {
        HotUpdateCanvas::Instance->Show(title, error, "重新加载", "退出软件");
    } else {
        HotUpdateCanvas::Instance->Show(title, content, "重新加载", "退出软件");
        HotUpdateCanvas::Instance->SetDetail(error);
    }
    HotUpdateCanvas::Instance->OnComplete = [link,
                                             message = finishPrefix + error](HotUpdateCanvas::EventId id) {
        if (id == HotUpdateCanvas::EventId::No) {
            CommonTools::AppQuit();
        } else if (auto* u = link.Get()) {
            u->OnUpdateFinish(false, message);
        }
    };
}

void ShowFailure(const std::string& title, const std::string& error, platform::FailureKind kind,
                 const std::string& finishPrefix, const UpdaterLink& link) {
    ShowFailure(title, error, finishPrefix, link, Explanation(kind));
}

// The status line of one update. Progress reports (a line and the bar) come at most ten times a second
// (each line is a new text to lay out and draw), the newest one shown when its time comes; a file's failure
// line is shown at once and stays readable for a while before progress takes the line again.
class StatusLine : public std::enable_shared_from_this<StatusLine> {
  public:
    static constexpr double kProgressInterval = 0.1;
    static constexpr double kFailureSeconds = 3.0;

    explicit StatusLine(UpdaterLink link) : _link(std::move(link)) {
        static uint64_t serial = 0;
        _timerName = "AssetPackageMgr.status." + std::to_string(++serial);
    }
    ~StatusLine() {
        if (auto* scheduler = platform::Scheduler::CurrentOrNull())
            scheduler->CancelTimer(nullptr, _timerName);
    }
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Shown now; a report waiting is dropped.
    void Now(const std::string& text) {
        _pending.reset();
        Show(text, std::nullopt);
    }
    // The report waiting, now.
    void Flush() {
        if (!_pending) return;
        Report report = std::move(*_pending);
        _pending.reset();
        Show(report.text, report.progress);
    }
    void Failure(const std::string& text) {
        Now(text);
        _holdUntil = Clock() + kFailureSeconds;
    }
    void Progress(std::string text, float progress) {
        const double now = Clock();
        const double due = std::max(_holdUntil, _shownAt + kProgressInterval);
        if (now >= due && !_pending) return Show(text, progress);
        const bool armed = _pending.has_value();
        _pending = Report{std::move(text), progress};
        if (armed) return;
        auto* scheduler = platform::Scheduler::CurrentOrNull();
        if (!scheduler) return Flush();
        std::weak_ptr<StatusLine> self = weak_from_this();
        scheduler->AddTimer(nullptr, _timerName, std::max(0.0, due - now), -1, platform::TimeKind::Real,
                            [self] {
                                if (auto line = self.lock()) line->Flush();
                            });
    }

  private:
    struct Report {
        std::string text;
        float progress;
    };
    static double Clock() { return platform::Time::unscaledTime(); }
    void Show(const std::string& text, std::optional<float> progress) {
        _shownAt = Clock();
        if (auto* u = _link.Get()) u->OnMessage(text);
        if (progress)
            if (auto* u = _link.Get()) u->OnProgress(*progress);
    }

    UpdaterLink _link;
    std::string _timerName;
    std::optional<Report> _pending;
    double _shownAt = -1e9;
    double _holdUntil = -1e9;
};

// While a request goes unanswered for a moment, the status line says that the app is waiting for the
// server, so a server that takes the connection and never answers does not leave a blank panel.
class WaitNotice {
  public:
    static constexpr double kDelay = 0.5;

    explicit WaitNotice(std::shared_ptr<StatusLine> line) {
        static uint64_t serial = 0;
        _timerName = "AssetPackageMgr.wait." + std::to_string(++serial);
        auto* scheduler = platform::Scheduler::CurrentOrNull();
        if (!scheduler) return;
        std::weak_ptr<StatusLine> weak = line;
        scheduler->AddTimer(nullptr, _timerName, kDelay, -1, platform::TimeKind::Real, [weak] {
            if (auto l = weak.lock()) l->Now("正在连接服务器…");
        });
    }
    // NOTE: also runs when the flow is stopped while it waits: its frame is destroyed with this in it.
    ~WaitNotice() {
        if (auto* scheduler = platform::Scheduler::CurrentOrNull())
            scheduler->CancelTimer(nullptr, _timerName);
    }
    WaitNotice(const WaitNotice&) = delete;
    WaitNotice& operator=(const WaitNotice&) = delete;

  private:
    std::string _timerName;
};

}  // namespace

platform::PackageSystem* AssetPackageMgr::System() {
    return SystemSlot();
}

void AssetPackageMgr::SetPackageSystem(platform::PackageSystem* system) {
    SystemSlot() = system;
}

std::string AssetPackageMgr::GetHostServerURL(const std::string& baseUrl, const std::string& packageName) {
    // Appended rather than "/" + folder, which g++ 12 at -O2 warns about wrongly (-Wrestrict).
    std::string suffix = "/";
    suffix += platform::PublishLayout::PackageFolder(platform::Application::Version(), packageName);
    if (baseUrl.size() >= suffix.size() &&
        baseUrl.compare(baseUrl.size() - suffix.size(), suffix.size(), suffix) == 0)
        return baseUrl;
    return baseUrl + suffix;
}

platform::ResourcePackage* AssetPackageMgr::GetPackage(const std::optional<std::string>& packageName) {
    platform::PackageSystem* system = System();
    return system ? system->TryGetPackage(packageName ? *packageName : GameStatic::MainPackageName) : nullptr;
}

Task<void> AssetPackageMgr::SetUpPackage(std::string packageName) {
    std::string defaultHostServer;
    std::string fallbackHostServer;
    if (IsRemoteMode()) {
        defaultHostServer = GetHostServerURL(HttpsConfig::ResourceUrl(), packageName);
        fallbackHostServer = GetHostServerURL(HttpsConfig::FallbackUrl(), packageName);
        Log::Info(std::string("平台") + std::string(platform::PublishLayout::kPlatformFolder) +
                  "\n主要地址:" + defaultHostServer + "\n备用地址:" + fallbackHostServer);
    }

    platform::PackageSystem* system = System();
    if (!system) {
        Log::Error("资源包系统未设置:" + packageName);
        co_return;
    }
    auto package = system->TryGetPackage(packageName);
    if (!package) package = system->CreatePackage(packageName);
    if (!package) co_return;
    if (packageName == GameStatic::MainPackageName) system->SetDefaultPackage(package);
    if (package->InitializeStatus() == platform::EOperationStatus::Succeed) co_return;

    // The outcome is not examined: what a later request does on a package that failed to set up is the
    // package system's.
    if (IsRemoteMode()) {
        platform::HostPlayModeParameters parameters;
        parameters.buildinQueryServices = std::make_shared<GameQueryServices>();
        parameters.decryptionServices = std::make_shared<FileStreamDecryption>();
        parameters.remoteServices = std::make_shared<RemoteServices>(defaultHostServer, fallbackHostServer);
        co_await package->InitializeAsync(std::move(parameters));
    } else {
        // The engine has no simulated development mode: it is set up like the offline mode.
        co_await package->InitializeAsync(platform::OfflinePlayModeParameters{});
    }
}

Task<void> AssetPackageMgr::UpdatePackage(std::string packageName, IUpdater* updater) {
    const UpdaterLink link(updater);
    co_await SetUpPackage(packageName);
    if (!IsRemoteMode()) {
        Finish(link);
        co_return;
    }

    auto package = GetPackage(packageName);
    if (!package) {
        ShowFailure("无法获取服务器资源", "资源包不存在:" + packageName, "无法获取服务器资源信息:", link);
        co_return;
    }

    auto status = std::make_shared<StatusLine>(link);
    platform::VersionResult version;
    {
        WaitNotice waiting(status);
        version = co_await package->RequestPackageVersionAsync(true, kTimeoutSeconds);
    }
    OperationResult manifest;
    if (version.ok) {
        if (auto* u = link.Get()) u->OnVersion(version.version);
        WaitNotice waiting(status);
        manifest = co_await package->UpdatePackageManifestAsync(version.version, true, kTimeoutSeconds);
    }
    if (!version.ok || !manifest.ok) {
        const bool manifestFailed = !manifest.error.empty();
        std::string error = manifestFailed ? manifest.error : version.error;
        ShowFailure("无法获取服务器资源", error, manifestFailed ? manifest.kind : version.kind,
                    "无法获取服务器资源信息:", link);
        co_return;
    }

    auto downloader =
        package->CreateResourceDownloader(kMaxParallelDownloads, kDownloadRetries, kTimeoutSeconds);
    if (!downloader) {
        ShowFailure("下载服务器资源失败", "", "下载服务器资源失败:", link);
        co_return;
    }
    if (downloader->TotalDownloadCount() == 0) {
        Finish(link);
        co_return;
    }
    const int totalCount = downloader->TotalDownloadCount();
    const int64_t totalBytes = downloader->TotalDownloadBytes();
    status->Now(Format("发现{0}个资源有更新，总计需要下载 {1}",
                       {std::to_string(totalCount), DisplaySize(totalBytes)}));

    downloader->OnDownloadProgress = [status, totalCount, totalBytes](int, int doneCount, int64_t,
                                                                      int64_t doneBytes) {
        double ratio = static_cast<double>(doneBytes) / static_cast<double>(totalBytes);
        status->Progress(Format("正在下载第{0}/{1}个文件，总进度{2}/{3}",
                                {std::to_string(doneCount), std::to_string(totalCount),
                                 DisplaySize(doneBytes), DisplaySize(totalBytes)}),
                         static_cast<float>(RoundToEven2(ratio)));
    };
    downloader->OnDownloadError = [status](const std::string& fileName, const std::string& error) {
        status->Failure("下载" + fileName + "失败：" + error);
    };
    downloader->BeginDownload();
    OperationResult downloaded = co_await downloader->Wait();
    if (!downloaded.ok) {
        ShowFailure("下载服务器资源失败", downloaded.error, downloaded.kind, "下载服务器资源失败:", link);
        co_return;
    }
    // The last progress line waiting is what the download came to.
    status->Flush();
    Finish(link);
}

Task<void> AssetPackageMgr::LoadSceneAsync(std::string path, bool additive,
                                           std::optional<std::string> package) {
    co_await LoadScene(std::move(path), additive, std::move(package));
}

Task<OperationResult> AssetPackageMgr::LoadScene(std::string path, bool additive,
                                                 std::optional<std::string> package) {
    auto resourcePackage = GetPackage(package);
    if (!resourcePackage) {
        std::string error = "资源包不存在:" + (package ? *package : GameStatic::MainPackageName);
        Log::Error("LoadSceneAsync: " + error);
        co_return OperationResult{false, error};
    }
    OperationResult loaded = co_await resourcePackage->LoadSceneAsync(
        path, additive ? platform::LoadSceneMode::Additive : platform::LoadSceneMode::Single);
    if (!loaded.ok) Log::Error("LoadSceneAsync: " + path + ": " + loaded.error);
    RemoveUnusedAssets(std::nullopt);
    co_return loaded;
}

void AssetPackageMgr::ShowSceneLoadFailure(const std::string& error, IUpdater* updater) {
    ShowFailure("场景加载失败", error, "场景加载失败:", UpdaterLink(updater),
                "课程内容无法打开，请重新加载后再试。");
}

void AssetPackageMgr::RemoveUnusedAssets(const std::optional<std::string>& package) {
    if (auto resourcePackage = GetPackage(package)) resourcePackage->UnloadUnusedAssets();
}

void AssetPackageMgr::ClearPackageSandbox(const std::optional<std::string>& package) {
    if (auto resourcePackage = GetPackage(package)) resourcePackage->ClearCacheFiles();
}
