#pragma once
// The back key: panels opened through it close again, last first; with none open, the back key brings up
// the progress screen's quit panel. The persistent canvas carries the app's handler, which lives across
// scene changes; a scene's own handler hands its panels to that one, so the panels of the scene and those
// of the canvas (notices, settings) form one stack and one press closes exactly one of them.
#include <functional>
#include <vector>

#include "platform/base/Ref.h"
#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"

class ObjectSetActive : public platform::Component {
  public:
    void OpenObject(platform::Ref<platform::GameObject> go);
    void CloseObject(platform::Ref<platform::GameObject> go);
    const std::vector<platform::Ref<platform::GameObject>>& objects() const { return _objects; }

    // Where the quit panel is: it belongs to the progress screen, a layer above this one, so the app says
    // at start-up. Unset, or answering an empty reference, the back key does nothing with no panel open.
    using QuitPanel = std::function<platform::Ref<platform::GameObject>()>;
    static void SetQuitPanel(QuitPanel panel);

    // Which handler is the app's, the one on the persistent canvas; the app says at start-up. Without one
    // (or while it is disabled) every handler keeps its own panels and answers the back key itself.
    using AppHandler = std::function<ObjectSetActive*()>;
    static void SetAppHandler(AppHandler handler);
    // The handler that keeps the stack: the app's when there is one, else null.
    static ObjectSetActive* App();

    // Puts a panel shown by other code on the stack of the app's handler (a notice, a warm tip), so that
    // the back key closes it; without an app handler nothing changes.
    static void Join(platform::Ref<platform::GameObject> go);

    template <class V>
    void Reflect(V& v) {
        v("_objects", _objects);
    }
    static void Handlers(platform::HandlerTable<ObjectSetActive>& h) {
        h.Add("OpenObject", &ObjectSetActive::OpenObject);
        h.Add("CloseObject", &ObjectSetActive::CloseObject);
    }

  protected:
    void Update() override;

  private:
    // This handler, or the app's when this one hands its panels on.
    ObjectSetActive& Keeper();
    void Prune();

    // Oldest first, each panel at most once.
    std::vector<platform::Ref<platform::GameObject>> _objects;
};
