/*
 * Pairs three toggles with three pages and registers the one handler that brings the pages in line
 * with the toggles.
 */
#pragma once
// The home page's bottom tab bar: each tab page is shown exactly while its toggle is on.
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Toggle.h"

class HomeBottomType : public platform::Component {
  public:
    platform::Ref<platform::Toggle> ToggleHome;
    platform::Ref<platform::Toggle> ToggleTrain;
    platform::Ref<platform::Toggle> ToggleUser;
    platform::Ref<platform::GameObject> HomePage;
    platform::Ref<platform::GameObject> HomeTrain;
    platform::Ref<platform::GameObject> HomeUser;

    // Reads all three toggles, not just the one that changed, so the same handler can serve each
    // tab. A page follows its toggle only when this runs.
    void ToggleSet();

    template <class V>
    void Reflect(V& v) {
        v("ToggleHome", ToggleHome);
        v("ToggleTrain", ToggleTrain);
        v("ToggleUser", ToggleUser);
        v("HomePage", HomePage);
        v("HomeTrain", HomeTrain);
        v("HomeUser", HomeUser);
    }
    static void Handlers(platform::HandlerTable<HomeBottomType>& h) {
        h.Add("ToggleSet", &HomeBottomType::ToggleSet);
    }
};
