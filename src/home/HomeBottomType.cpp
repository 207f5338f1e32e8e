/*
 * Sets three tab pages active or inactive from their toggles in one pass, skipping a pair if
 * either reference is missing.
 */
#include "home/HomeBottomType.h"

namespace {

void Show(const platform::Ref<platform::GameObject>& page, const platform::Ref<platform::Toggle>& toggle) {
    if (page && toggle) page->SetActive(toggle->isOn);
}

}  // namespace

void HomeBottomType::ToggleSet() {
    Show(HomePage, ToggleHome);
    Show(HomeTrain, ToggleTrain);
    Show(HomeUser, ToggleUser);
}

TERVANE_COMPONENT(HomeBottomType);
