#include "core/Navigation.h"

namespace {
Navigation::Navigator& Current() {
    static Navigation::Navigator navigator;
    return navigator;
}
}  // namespace

void Navigation::SetNavigator(Navigator navigator) {
    Current() = std::move(navigator);
}

bool Navigation::HasNavigator() {
    return static_cast<bool>(Current());
}

void Navigation::Navigate(const std::string& package, const std::string& path) {
    // A copy: the navigator may replace itself (the driver unregistering while the scene changes).
    Navigator navigator = Current();
    if (navigator) navigator(package, path);
}
