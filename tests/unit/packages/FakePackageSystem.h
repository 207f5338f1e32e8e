/*
 * Stands in for the package system without network or disk. FakePackageSystem keeps FakePackage
 * objects by name, and a test fills in their public fields before the code under test runs. Each
 * request adds a line of text with its arguments to `calls`, so order and parameters can be
 * compared as plain strings, and then answers from the matching field. A downloader has no state
 * of its own and reads everything from the package that made it.
 */
#pragma once
// A package system that answers from scripted results and records what it was asked, for the tests of
// the package manager and the update driver.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "packages/IPackageSystem.h"
#include "platform/time/Completion.h"

class FakePackage : public IPackageSystem::Package {
  public:
    // One scripted progress step: running totals so far, not increments, which BeginDownload
    // passes on beside the package's totals.
    struct Report {
        int doneCount;
        int64_t doneBytes;
    };
    class FakeDownloader : public IPackageSystem::Downloader {
      public:
        // Holds a plain reference, so the package must outlive the downloaders it creates.
        explicit FakeDownloader(FakePackage& owner) : _owner(owner) {}
        int TotalDownloadCount() const override { return _owner.totalCount; }
        int64_t TotalDownloadBytes() const override { return _owner.totalBytes; }
        // Runs the whole scripted download before returning: first the file errors, then the
        // progress reports. Handlers must therefore be set before this call, and an unset one is
        // skipped. With totalCount 3, totalBytes 300 and a report {1, 100}, OnDownloadProgress
        // gets (3, 1, 300, 100).
        void BeginDownload() override {
            _owner.calls.push_back("begin");
            for (auto& [file, error] : _owner.fileErrors)
                if (OnDownloadError) OnDownloadError(file, error);
            for (auto& r : _owner.reports)
                if (OnDownloadProgress)
                    OnDownloadProgress(_owner.totalCount, r.doneCount, _owner.totalBytes, r.doneBytes);
        }
        platform::Task<platform::OperationResult> Wait() override { co_return _owner.downloadResult; }

      private:
        FakePackage& _owner;
    };

    bool InitializeSucceeded() const override { return initialized; }
    platform::Task<platform::OperationResult> InitializeAsync(platform::HostPlayModeParameters p) override {
        calls.push_back("init-host");
        host = std::move(p);
        // A scripted failure also clears an earlier success, so InitializeSucceeded reflects the
        // latest attempt.
        initialized = initializeSucceeds;
        co_return platform::OperationResult{initializeSucceeds, ""};
    }
    platform::Task<platform::OperationResult> InitializeAsync(platform::OfflinePlayModeParameters) override {
        calls.push_back("init-offline");
        initialized = initializeSucceeds;
        co_return platform::OperationResult{initializeSucceeds, ""};
    }
    platform::Task<platform::VersionResult> RequestPackageVersionAsync(bool appendTimeTicks,
                                                                       int timeout) override {
        // std::to_string turns the bool into 0 or 1, so (true, 60) is recorded as "version 1 60".
        calls.push_back("version " + std::to_string(appendTimeTicks) + " " + std::to_string(timeout));
        // The call is recorded before this wait, so a test can see the request in `calls` while it
        // is still pending. The answer is then the value the test completes it with, and `version`
        // is not used.
        if (holdVersion) co_return co_await *holdVersion;
        co_return version;
    }
    platform::Task<platform::OperationResult> UpdatePackageManifestAsync(std::string v, bool save,
                                                                         int timeout) override {
        // For ("v3", true, 60) the recorded line is "manifest v3 1 60".
        calls.push_back("manifest " + v + " " + std::to_string(save) + " " + std::to_string(timeout));
        co_return manifest;
    }
    std::unique_ptr<IPackageSystem::Downloader> CreateResourceDownloader(int maxParallel, int retries,
                                                                         int timeout) override {
        calls.push_back("downloader " + std::to_string(maxParallel) + " " + std::to_string(retries) + " " +
                        std::to_string(timeout));
        return std::make_unique<FakeDownloader>(*this);
    }
    platform::Task<platform::OperationResult> LoadSceneAsync(std::string path,
                                                             platform::LoadSceneMode mode) override {
        calls.push_back("load " + path + (mode == platform::LoadSceneMode::Single ? " single" : " additive"));
        if (holdLoad) co_return co_await *holdLoad;
        co_return platform::OperationResult{true, ""};
    }
    void UnloadUnusedAssets() override { calls.push_back("unload"); }
    void ClearCacheFiles() override { calls.push_back("clear"); }

    bool initialized = false;
    bool initializeSucceeds = true;
    // Stays empty until the host-mode overload runs; the offline overload does not touch it.
    std::optional<platform::HostPlayModeParameters> host;
    platform::VersionResult version{true, "v3", ""};
    platform::OperationResult manifest{true, ""};
    int totalCount = 0;
    int64_t totalBytes = 0;
    std::vector<std::pair<std::string, std::string>> fileErrors;
    std::vector<Report> reports;
    platform::OperationResult downloadResult{true, ""};
    // When set, the version request (or scene load) waits until the test completes it.
    std::optional<platform::Completion<platform::VersionResult>> holdVersion;
    std::optional<platform::Completion<platform::OperationResult>> holdLoad;
    std::vector<std::string> calls;
};

class FakePackageSystem : public IPackageSystem {
  public:
    void Initialize() override { ++initializeCalls; }
    std::shared_ptr<Package> TryGetPackage(std::string_view name) override {
        auto it = packages.find(std::string(name));
        return it == packages.end() ? nullptr : it->second;
    }
    // Notes the name in `created` even when the package already exists, and then returns that
    // existing one. A test can thus call Add first, script the package, and still see whether the
    // code under test asked for its creation.
    std::shared_ptr<Package> CreatePackage(std::string_view name) override {
        created.emplace_back(name);
        return Add(std::string(name));
    }
    // Finds the name by object identity. A package that is not in this system leaves
    // defaultPackage unchanged.
    void SetDefaultPackage(Package& package) override {
        for (auto& [name, p] : packages)
            if (p.get() == &package) defaultPackage = name;
    }

    // The package of that name, made when missing.
    std::shared_ptr<FakePackage> Add(const std::string& name) {
        // operator[] inserts a null pointer for a new name, which the next line replaces; an
        // existing package keeps its scripted state.
        auto& p = packages[name];
        if (!p) p = std::make_shared<FakePackage>();
        return p;
    }

    int initializeCalls = 0;
    std::map<std::string, std::shared_ptr<FakePackage>> packages;
    std::vector<std::string> created;
    std::string defaultPackage;
};
