#pragma once
// The boot component of the first scene: switches analytics off, shows the status bar, fades the splash
// and hands the first real scene (home page or login page) to the update driver.
#include <functional>

#include "platform/object/Component.h"
#include "platform/time/Task.h"
#include "platform/ui/CanvasGroup.h"

class InitScene : public platform::Component {
  public:
    platform::Ref<platform::CanvasGroup> splashPanel;
    bool _isPowerOn = false;

    void CloseAndroidId();
    platform::Coroutine InitPowerOn();
    void LoadScene();

    // Restores the stored login into the global state and says whether there was one. The session store
    // lives in a layer above this one; the app sets it at start-up. Unset, nobody is logged in.
    using SessionRestore = std::function<bool()>;
    static void SetSessionRestore(SessionRestore restore);

    template <class V>
    void Reflect(V& v) {
        v("splashPanel", splashPanel);
        v("_isPowerOn", _isPowerOn);
    }

  protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

  private:
    bool _enabledOnce = false;
};
