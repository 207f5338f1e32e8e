#pragma once
// The one road from scene to scene: looks the scene's path up in the scene catalogue and hands the scene's
// name (which is also its package's) and that path to the registered navigator (the update driver, while it
// lives). Without a navigator the move is skipped silently, before the catalogue is asked.
#include <functional>
#include <string>

class Navigation {
  public:
    using Navigator = std::function<void(const std::string& package, const std::string& path)>;
    // The scene catalogue's lookup of a scene's path inside its package ("" for an unknown scene).
    using Catalogue = std::function<std::string(const std::string& scene)>;

    // An empty function unregisters.
    static void SetNavigator(Navigator navigator);
    static bool HasNavigator();
    // The catalogue lives in a layer above this one; the app sets it at start-up.
    static void SetCatalogue(Catalogue catalogue);
    static void Navigate(const std::string& scene);
};
