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
}  // namespace

void ObjectSetActive::SetQuitPanel(QuitPanel panel) {
    CurrentQuitPanel() = std::move(panel);
}

void ObjectSetActive::OpenObject(Ref<GameObject> go) {
    if (!go) {
        platform::Log::Warning("ObjectSetActive.OpenObject: 没有要打开的面板");
        return;
    }
    go->SetActive(true);
    if (std::find(_objects.begin(), _objects.end(), go) == _objects.end()) _objects.push_back(go);
}

void ObjectSetActive::CloseObject(Ref<GameObject> go) {
    if (!go) return;
    go->SetActive(false);
    std::erase(_objects, go);
}

void ObjectSetActive::Update() {
    if (!platform::Input::GetBackKeyDown()) return;
    // A panel destroyed or hidden by other means while open must not swallow a press of the back key.
    std::erase_if(_objects, [](const Ref<GameObject>& o) { return !o || !o->activeSelf(); });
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
