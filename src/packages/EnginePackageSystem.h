#pragma once
// The package manager's view of the engine's content-package system (platform::PackageSystem).
#include "packages/IPackageSystem.h"

namespace platform {
class PackageSystem;
}

class EnginePackageSystem : public IPackageSystem {
  public:
    // NOTE: `system` outlives this view.
    explicit EnginePackageSystem(platform::PackageSystem& system) : _system(system) {}

    void Initialize() override;
    std::shared_ptr<Package> TryGetPackage(std::string_view name) override;
    std::shared_ptr<Package> CreatePackage(std::string_view name) override;
    void SetDefaultPackage(Package& package) override;

  private:
    platform::PackageSystem& _system;
};
