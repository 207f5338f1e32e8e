/*
 * Keeps the navigator and the catalogue in function-local statics, built on first use, so the
 * setters work however early they are called. Navigate reads both afresh on each move.
 */
#include "core/Navigation.h"

#include "platform/base/Log.h"

namespace {
Navigation::Navigator& CurrentNavigator() {
    static Navigation::Navigator navigator;
    return navigator;
}
Navigation::Catalogue& CurrentCatalogue() {
    static Navigation::Catalogue catalogue;
    return catalogue;
}
}  // namespace

void Navigation::SetNavigator(Navigator navigator) {
    CurrentNavigator() = std::move(navigator);
}

bool Navigation::HasNavigator() {
    return static_cast<bool>(CurrentNavigator());
}

void Navigation::SetCatalogue(Catalogue catalogue) {
    CurrentCatalogue() = std::move(catalogue);
}

void Navigation::Navigate(const std::string& scene) {
    // A copy: the navigator may replace itself (the driver unregistering while the scene changes).
    Navigator navigator = CurrentNavigator();
    if (!navigator) return;
    const Catalogue& catalogue = CurrentCatalogue();
    if (!catalogue) {
        platform::Log::Error("没有场景目录，无法前往 " + scene);
        return;
    }
    // An unknown scene is still passed on, with an empty path, so the navigator has to cope with
    // one.
    navigator(scene, catalogue(scene));
}
