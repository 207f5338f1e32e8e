#pragma once
// The update driver every navigation goes through: puts up the loading panel, has the package manager bring
// the target package up to date and, when it succeeds, loads the scene from the package and hides the panel.
#include <cstdint>
#include <optional>
#include <string>

#include "core/MonoSingleton.h"
#include "packages/IUpdater.h"
#include "platform/scene/ComponentRegistry.h"

class AssetPackageRequest : public MonoSingleton<AssetPackageRequest, true>, public IUpdater {
  public:
    // Starts the update and returns at once. A call while another update runs stops that one: the latest
    // request wins, and an earlier flow never loads its scene or writes to the progress screen.
    void UpdatePackage(const std::string& package, const std::string& path);

    void OnMessage(const std::string& msg) override;
    void OnProgress(float progress) override;
    void OnVersion(const std::string& ver) override;
    void OnUpdateFinish(bool result, const std::optional<std::string>& error) override;

    template <class V>
    void Reflect(V& v) {
        v("_path", _path);
        v("_package", _package);
    }

  protected:
    void OnSingletonAwake() override;
    void OnDestroy() override;

  private:
    void LoadSceneAsync();
    platform::Task<void> LoadSceneFlow(uint64_t generation, std::string path, std::string package);
    void StopFlows();

    std::string _path;
    std::string _package;
    // Counts the requests; a scene load that finds a newer request than its own when it completes leaves
    // the progress screen alone.
    uint64_t _generation = 0;
    std::optional<platform::Scheduler::RootId> _updateFlow;
    std::optional<platform::Scheduler::RootId> _loadFlow;
    bool _navigator = false;
};
