#pragma once
// The package manager's view of the engine's content-package system (platform::PackageSystem).
#include "packages/IPackageSystem.h"

class EnginePackageSystem : public IPackageSystem {
  public:
    void Initialize() override;
    std::shared_ptr<Package> TryGetPackage(std::string_view name) override;
    std::shared_ptr<Package> CreatePackage(std::string_view name) override;
    void SetDefaultPackage(Package& package) override;
};
