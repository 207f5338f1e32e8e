#pragma once
// The callbacks through which a package update reports its status line, progress, server version and end.
#include <optional>
#include <string>

class IUpdater {
  public:
    virtual ~IUpdater() = default;

    virtual void OnMessage(const std::string& msg) = 0;
    // From 0 to 1.
    virtual void OnProgress(float progress) = 0;
    virtual void OnVersion(const std::string& ver) = 0;
    // result true: the package is ready and the scene may be loaded. error is null on success.
    virtual void OnUpdateFinish(bool result, const std::optional<std::string>& error) = 0;
};
