#pragma once
// One position dot of an image carousel: it stands for one item, shows its selected or unselected look
// (each grows from nothing or shrinks away in the carousel's glide time) and, tapped, asks the carousel to
// glide to its item.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"

class ImageSwiper;

class TipNode : public platform::Component {
  public:
    platform::Ref<platform::Image> selImg;
    platform::Ref<platform::Image> unselImg;
    platform::Ref<platform::Transform> refItem;
    platform::Ref<ImageSwiper> imageSwiper;

    void Selected();
    void Unselected();
    // Bound to the dot's button.
    void Click();

    // Dots without a carousel animate in this time.
    static constexpr float kDefaultSeconds = 0.4f;

    template <class V>
    void Reflect(V& v) {
        v("selImg", selImg);
        v("unselImg", unselImg);
        v("refItem", refItem);
        v("imageSwiper", imageSwiper);
    }
    static void Handlers(platform::HandlerTable<TipNode>& h) {
        h.Add("Selected", &TipNode::Selected);
        h.Add("Unselected", &TipNode::Unselected);
        h.Add("Click", &TipNode::Click);
    }

  private:
    float Seconds() const;
};
