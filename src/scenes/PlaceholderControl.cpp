/*
 * Shows the phone number at start and routes both buttons through ButtonOpen, which does nothing
 * without a navigator.
 */
#include "scenes/PlaceholderControl.h"

#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "scenes/MainDataManager.h"

void PlaceholderControl::Start() {
    if (Phone) Phone->text = GameStatic::User_phone.value_or("");
}

void PlaceholderControl::ButtonBackHome() {
    ButtonOpen("HomePage");
}

void PlaceholderControl::ButtonOpen(std::string scene) {
    // An unlisted scene is still navigated to, with an empty path.
    if (Navigation::HasNavigator())
        Navigation::Navigate(scene, MainDataManager::GetInstance().GetScenePath(scene));
}

TERVANE_COMPONENT(PlaceholderControl);
