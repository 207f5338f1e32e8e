#pragma once
// Turns the scroll view on its object, whose content is one row or one column of items, into an endless
// carousel: every `swipeDura` seconds it glides to the next item, moving an item from one end of the row to
// the other when the content runs out; a drag snaps to the item nearest the centre line when it ends, and
// a tap on one of the position dots (copies of `tipMod`, one per item) glides to that dot's item. Hidden
// items are skipped everywhere. The scroll view stays off except while the pointer is over the carousel
// (and dragging is allowed), so only the carousel moves the content otherwise.
#include <cstdint>
#include <functional>
#include <vector>

#include "home/TipNode.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

enum class SwipeDir : int32_t { BottomToTop = 1, TopToBottom = 2, LeftToRight = 3, RightToLeft = 4 };

class ImageSwiper : public platform::Component {
  public:
    SwipeDir swipeDir = SwipeDir::RightToLeft;
    bool enbaleAuto = true;
    bool enbaleDrag = true;
    int32_t ItemNum = 1;
    float swipeDura = 5;
    float swipeTime = 0.5f;
    platform::Ref<platform::HorizontalOrVerticalLayoutGroup> hvLayoutGroup;
    platform::Ref<platform::Transform> nowCenterNode;
    platform::Ref<TipNode> tipMod;
    std::vector<platform::Ref<TipNode>> tipList;
    platform::Ref<platform::EventTrigger> et;
    platform::Ref<platform::ScrollRect> scrollrect;
    platform::Ref<platform::RectTransform> scrolltran;
    float itemWidth = 0;
    float itemHeight = 0;
    float Space = 0;
    platform::Vector3 initPos{};

    // The name of the one-shot advance timer.
    static constexpr const char* kAdvanceTimer = "startAutoSwipe";

    void InitStates();
    void setItemWH();
    void InitTips();
    void refreshTipsState();
    void initItemsIndex();
    void startAutoSwipe();
    void MoveTopLineToBottom();
    void MoveBottomLineToTop();
    platform::Transform* GetNextCdAsc() const;
    platform::Transform* GetNextCdDesc() const;
    int getNodeActiveIndex(const platform::Transform* tran) const;
    static platform::Transform* getActiveChild(const platform::Transform* parent, int idx);
    platform::Transform* getNextNode(int idx) const;
    void doMoveToCenterNode(platform::Transform* tran);
    platform::Transform* getNowCenterTran() const;
    void rePosSwiperNodes();
    static void AddETEvent(platform::EventTrigger& et, platform::EventTriggerType ei,
                           std::function<void(platform::PointerEventData&)> ua);
    void OnPointerIn(platform::PointerEventData& eventData);
    void OnPointerOut(platform::PointerEventData& eventData);
    void OnBeginDrag(platform::PointerEventData& eventData);
    void OnEndDrag(platform::PointerEventData& eventData);
    void ClickTips(platform::Transform* sender);

    template <class V>
    void Reflect(V& v) {
        v("swipeDir", swipeDir);
        v("enbaleAuto", enbaleAuto);
        v("enbaleDrag", enbaleDrag);
        v("ItemNum", ItemNum);
        v("swipeDura", swipeDura);
        v("swipeTime", swipeTime);
        v("hvLayoutGroup", hvLayoutGroup);
        v("nowCenterNode", nowCenterNode);
        v("tipMod", tipMod);
        v("tipList", tipList);
        v("et", et);
        v("scrollrect", scrollrect);
        v("scrolltran", scrolltran);
        v("itemWidth", itemWidth);
        v("itemHeight", itemHeight);
        v("Space", Space);
        v("initPos", initPos);
    }
    static void Handlers(platform::HandlerTable<ImageSwiper>& h) {
        h.Add("InitStates", &ImageSwiper::InitStates);
        h.Add("startAutoSwipe", &ImageSwiper::startAutoSwipe);
    }

  protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

  private:
    bool Vertical() const { return swipeDir == SwipeDir::BottomToTop || swipeDir == SwipeDir::TopToBottom; }
    bool Horizontal() const { return swipeDir == SwipeDir::LeftToRight || swipeDir == SwipeDir::RightToLeft; }
    platform::RectTransform* Content() const;
    platform::Rect View() const;
    float PitchX() const { return itemWidth + Space; }
    float PitchY() const { return itemHeight + Space; }
    float TopMargin() const { return hvLayoutGroup ? hvLayoutGroup->padding.top : 0; }
    float LeftMargin() const { return hvLayoutGroup ? hvLayoutGroup->padding.left : 0; }
    void SetScrollOn(bool on);
    void ArmAdvance();
    void Relayout();
};
