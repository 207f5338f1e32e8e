#pragma once
// The back key of a scene: panels opened through it close again, last first; with none open, the back
// key brings up the progress screen's quit panel.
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
