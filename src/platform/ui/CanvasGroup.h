#pragma once
// Opacity for an object and its children, and whether they take pointer hits.
#include "platform/base/Json.h"
#include "platform/object/Component.h"

namespace platform {

class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    template <class V>
    void Reflect(V& v) {
        v("alpha", alpha);
        v("interactable", interactable);
        v("blocksRaycasts", blocksRaycasts);
    }
    void DescribeForAutomation(Json& out) const override { out["alpha"] = alpha; }
};

}  // namespace platform
