#pragma once
// The back key of a scene: panels opened through it close again, last first; with none open, the back
// key brings up the progress screen's quit panel.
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
    // Oldest first, each panel at most once.
    std::vector<platform::Ref<platform::GameObject>> _objects;
};
