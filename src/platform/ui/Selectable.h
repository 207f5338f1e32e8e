#pragma once
// The common ground of controls a person presses: whether it is interactable (itself and every canvas
// group above it), and the state tint it puts on its target image (normal, highlighted, pressed,
// disabled).
#include "platform/object/Component.h"
#include "platform/ui/ColorBlock.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerHandlers.h"

namespace platform {

enum class Transition { None = 0, ColorTint = 1 };

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler {
  public:
    bool interactable = true;
    Transition transition = Transition::ColorTint;
    // The image that shows the state; empty: the control's default (usually the image on its object).
    Ref<Image> targetGraphic;
    ColorBlock colors;

    // Interactable, active and enabled, and not under a canvas group that switched interaction off.
    bool IsInteractable() const;
    bool isPointerDown() const { return _pointerDown; }
    bool isPointerInside() const { return _pointerInside; }

    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;

    template <class V>
    void ReflectSelectable(V& v) {
        v("interactable", interactable);
        v("transition", transition);
        v("targetGraphic", targetGraphic);
        v("colors", colors);
    }

  protected:
    virtual Image* DefaultGraphic() const;
    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;
    void LateUpdate() override { ApplyTint(); }
    // Puts the current state's tint on the target image. The image's own colour is kept as the base and
    // taken again whenever something else changed it, so code that recolours a button is not undone.
    void ApplyTint();

  private:
    void RestoreGraphic();

    bool _pointerDown = false;
    bool _pointerInside = false;
    Ref<Image> _tinted;
    Color _base{1, 1, 1, 1};
    Color _written{1, 1, 1, 1};
};

}  // namespace platform
