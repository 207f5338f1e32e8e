#pragma once
// The one road from scene to scene: hands a package name and the scene's path inside it to whoever
// registered as the navigator (the update driver, while it lives). With none registered a move is skipped
// silently, so callers test HasNavigator() first and only then ask the catalogue for the path.
#include <functional>
#include <string>

class Navigation {
  public:
    using Navigator = std::function<void(const std::string& package, const std::string& path)>;

    // An empty function unregisters.
    static void SetNavigator(Navigator navigator);
    static bool HasNavigator();
    static void Navigate(const std::string& package, const std::string& path);
};
