#include "platform/packages/PackageSystem.h"

#include <algorithm>
#include <map>
#include <vector>

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/packages/PackageNames.h"
#include "platform/packages/PartFileWriter.h"
#include "platform/packages/ResourceDownloader.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/runtime/Runtime.h"
#include "platform/web/HttpMulti.h"

namespace platform {

namespace {

struct SystemState {
    bool initialized = false;
    PackageSystemOptions options;
    std::map<std::string, std::unique_ptr<ResourcePackage>, std::less<>> packages;
    ResourcePackage* defaultPackage = nullptr;
    std::unique_ptr<HttpMulti> http;
    std::weak_ptr<int> hookAlive;  // expires with the Runtime that holds the poll hook
    std::vector<ResourceDownloader*> downloaders;
};

SystemState& State() {
    static SystemState state;
    return state;
}

void EnsureHooked() {
    auto& s = State();
    if (!s.hookAlive.expired()) return;
    Runtime* rt = Runtime::TryGet();
    if (!rt) return;
    auto alive = std::make_shared<int>(0);
    s.hookAlive = alive;
    rt->AddFrameHook(FramePhase::Poll, [alive] { PackageSystem::Poll(); });
}

}  // namespace

void PackageSystem::Initialize(PackageSystemOptions options) {
    auto& s = State();
    if (s.initialized) return;
    if (options.cacheRoot.empty()) options.cacheRoot = Application::PersistentDataPath() / "Packages";
    if (options.buildinRoot.empty()) options.buildinRoot = Application::StreamingAssetsPath() / "Packages";
    s.options = std::move(options);
    s.initialized = true;
    EnsureHooked();
}

bool PackageSystem::IsInitialized() {
    return State().initialized;
}

ResourcePackage* PackageSystem::TryGetPackage(std::string_view name) {
    auto& s = State();
    auto it = s.packages.find(name);
    return it == s.packages.end() ? nullptr : it->second.get();
}

ResourcePackage* PackageSystem::CreatePackage(std::string_view name) {
    if (!PackageNames::IsValidFileName(name)) {
        Log::Error("package system: invalid package name \"" + std::string(name) + "\"");
        return nullptr;
    }
    Initialize();
    if (auto* existing = TryGetPackage(name)) return existing;
    auto& s = State();
    auto package =
        std::make_unique<ResourcePackage>(std::string(name), s.options.cacheRoot / std::string(name),
                                          s.options.buildinRoot / std::string(name));
    auto* raw = package.get();
    s.packages.emplace(std::string(name), std::move(package));
    EnsureHooked();
    return raw;
}

void PackageSystem::SetDefaultPackage(ResourcePackage* package) {
    State().defaultPackage = package;
}

ResourcePackage* PackageSystem::GetDefaultPackage() {
    return State().defaultPackage;
}

void PackageSystem::DestroyAll() {
    auto& s = State();
    s.http.reset();  // drops every transfer without calling back into packages or downloaders
    s.defaultPackage = nullptr;
    s.packages.clear();
    s.initialized = false;
    s.options = {};
}

HttpMulti& PackageSystem::Http() {
    auto& s = State();
    if (!s.http) s.http = std::make_unique<HttpMulti>();
    EnsureHooked();
    return *s.http;
}

void PackageSystem::CancelTransfer(uint64_t transferId) {
    if (auto& http = State().http) http->Cancel(transferId);
}

void PackageSystem::RegisterDownloader(ResourceDownloader* downloader) {
    auto& d = State().downloaders;
    if (std::find(d.begin(), d.end(), downloader) == d.end()) d.push_back(downloader);
}

void PackageSystem::UnregisterDownloader(ResourceDownloader* downloader) {
    auto& d = State().downloaders;
    d.erase(std::remove(d.begin(), d.end(), downloader), d.end());
}

void PackageSystem::Poll() {
    auto& s = State();
    if (s.http) s.http->Poll();
    if (auto* writer = PartFileWriter::SharedIfStarted()) writer->DeliverCompletions();
    auto downloaders = s.downloaders;  // a tick may finish (and unregister) a downloader
    for (auto* d : downloaders)
        if (std::find(s.downloaders.begin(), s.downloaders.end(), d) != s.downloaders.end()) d->Tick();
}

}  // namespace platform
