#include "core/device/ObjectSetActive.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/input/Input.h"
#include "platform/scene/ComponentRegistry.h"

using platform::GameObject;
using platform::Ref;

namespace {
ObjectSetActive::QuitPanel& CurrentQuitPanel() {
    static ObjectSetActive::QuitPanel panel;
    return panel;
}
ObjectSetActive::AppHandler& CurrentAppHandler() {
    static ObjectSetActive::AppHandler handler;
    return handler;
}
}  // namespace

void ObjectSetActive::SetQuitPanel(QuitPanel panel) {
    CurrentQuitPanel() = std::move(panel);
}

void ObjectSetActive::SetAppHandler(AppHandler handler) {
    CurrentAppHandler() = std::move(handler);
}

ObjectSetActive* ObjectSetActive::App() {
    const AppHandler& find = CurrentAppHandler();
    ObjectSetActive* app = find ? find() : nullptr;
    return app && app->enabled() && app->gameObject()->activeInHierarchy() ? app : nullptr;
}

void ObjectSetActive::Join(Ref<GameObject> go) {
    if (!go) return;
    if (ObjectSetActive* app = App()) app->OpenObject(go);
}

ObjectSetActive& ObjectSetActive::Keeper() {
    // A disabled handler is no back-key handler: a scene uses one to switch tabs, whose pages are no
    // panels to close, so it keeps them to itself.
    if (!enabled()) return *this;
    ObjectSetActive* app = App();
    return app ? *app : *this;
}

void ObjectSetActive::Prune() {
    // A panel destroyed (its scene left) or hidden by other means is closed: it must not swallow a press
    // of the back key, nor keep an old place in the order when it opens again.
    std::erase_if(_objects, [](const Ref<GameObject>& o) { return !o || !o->activeInHierarchy(); });
}

void ObjectSetActive::OpenObject(Ref<GameObject> go) {
    if (!go) {
        platform::Log::Warning("ObjectSetActive.OpenObject: 没有要打开的面板");
        return;
    }
    ObjectSetActive& keeper = Keeper();
    keeper.Prune();
    go->SetActive(true);
    if (std::find(keeper._objects.begin(), keeper._objects.end(), go) == keeper._objects.end())
        keeper._objects.push_back(go);
}

void ObjectSetActive::CloseObject(Ref<GameObject> go) {
    if (!go) return;
    go->SetActive(false);
    std::erase(_objects, go);
    if (ObjectSetActive* app = App(); app && app != this) std::erase(app->_objects, go);
}

void ObjectSetActive::Update() {
    if (!platform::Input::GetBackKeyDown()) return;
    // The app's handler answers for the whole app; a scene's only when there is none.
    if (&Keeper() != this) return;
    Prune();
    if (!_objects.empty()) {
        CloseObject(_objects.back());
        return;
    }
    const QuitPanel& panel = CurrentQuitPanel();
    Ref<GameObject> quit = panel ? panel() : Ref<GameObject>();
    if (!quit) return;
    // Back on the quit question itself answers it with "no", as the phone's dialogs do.
    quit->SetActive(!quit->activeSelf());
}

TERVANE_COMPONENT(ObjectSetActive);
