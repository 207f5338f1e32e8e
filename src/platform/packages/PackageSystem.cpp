/*
 * Creates packages by name and keeps them, giving each one its own folder under both roots and the
 * shared fetcher and writer. Poll has to run regularly for finished disk work and transfers to
 * move on.
 */
#include "platform/packages/PackageSystem.h"

#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/formats/PackageNames.h"
#include "platform/formats/PublishLayout.h"
#include "platform/packages/ResourcePackage.h"

namespace platform {

// The initialisers rely on the declaration order of the members: _options is filled before _http
// reads the CA file from it, and _http exists before _fetcher may point to it.
PackageSystem::PackageSystem(PackageSystemOptions options)
    : _options(std::move(options)),
      _http(_options.caFile),
      _fetcher(_options.fetcher ? _options.fetcher : &_http) {
    if (_options.cacheRoot.empty())
        _options.cacheRoot = Application::PersistentDataPath() / PublishLayout::kPackagesFolder;
    if (_options.buildinRoot.empty())
        _options.buildinRoot = Application::StreamingAssetsPath() / PublishLayout::kPackagesFolder;
}

PackageSystem::~PackageSystem() {
    // The packages were handed the fetcher and the writer, so they go first, while both still
    // exist.
    _defaultPackage = nullptr;
    _packages.clear();
}

ResourcePackage* PackageSystem::TryGetPackage(std::string_view name) {
    auto it = _packages.find(name);
    return it == _packages.end() ? nullptr : it->second.get();
}

ResourcePackage* PackageSystem::CreatePackage(std::string_view name) {
    // The name becomes a folder name below, so it is checked before any path is built from it.
    if (!PackageNames::IsValidFileName(name)) {
        Log::Error("package system: invalid package name \"" + std::string(name) + "\"");
        return nullptr;
    }
    if (auto* existing = TryGetPackage(name)) return existing;
    auto package =
        std::make_unique<ResourcePackage>(std::string(name), _options.cacheRoot / std::string(name),
                                          _options.buildinRoot / std::string(name), *_fetcher, _writer);
    package->SetRetryDelay(_options.retryDelay);
    package->SetLimits(_options.limits);
    // Taken before the move, which leaves the unique_ptr empty.
    auto* raw = package.get();
    _packages.emplace(std::string(name), std::move(package));
    return raw;
}

// Stores the pointer without taking ownership.
void PackageSystem::SetDefaultPackage(ResourcePackage* package) {
    _defaultPackage = package;
}

void PackageSystem::Poll() {
    _writer.DeliverCompletions();
    _fetcher->Poll();
}

}  // namespace platform
