#pragma once
// The one road from scene to scene: hands a package name and the scene's path inside it to the registered
// navigator (the update driver, while it lives), and skips the move silently when there is none.
#include <functional>
#include <string>

class Navigation {
  public:
    using Navigator = std::function<void(const std::string& package, const std::string& path)>;

    // An empty function unregisters.
    static void SetNavigator(Navigator navigator);
    // Callers test this first and only then ask the catalogue for the path, so a skipped move costs nothing.
    static bool HasNavigator();
    static void Navigate(const std::string& package, const std::string& path);
};
