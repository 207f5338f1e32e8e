/*
 * Runs a carousel by changing the sibling order of the content's items and tweening the content's
 * anchored position. Start measures the items, hooks the pointer events and calls InitStates,
 * which binds dots to items and picks the first centre. From then on a one-shot timer calls
 * startAutoSwipe, which recycles an end item if needed, glides to the next one and arms the timer
 * again. Drags and dot taps join the same path at doMoveToCenterNode. Shared state is
 * nowCenterNode, the sibling order and tipList, whose order records the items' original order.
 */
#include "home/ImageSwiper.h"

#include <cmath>
#include <string>

#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/tween/Tweens.h"

using platform::EventTrigger;
using platform::EventTriggerType;
using platform::GameObject;
using platform::PointerEventData;
using platform::Rect;
using platform::RectTransform;
using platform::Transform;

namespace {

bool Shown(const Transform* t) {
    return t && t->gameObject()->activeSelf();
}

GameObject* ObjectOf(const Transform* t) {
    return t ? t->gameObject() : nullptr;
}

}  // namespace

RectTransform* ImageSwiper::Content() const {
    return scrollrect ? scrollrect->content.Get() : nullptr;
}

// Without a view rectangle the size is zero, and the position formulas then work with zero.
Rect ImageSwiper::View() const {
    return scrolltran ? scrolltran->GetCanvasRect() : Rect{};
}

void ImageSwiper::SetScrollOn(bool on) {
    if (scrollrect) scrollrect->SetEnabled(on);
}

// Fires once; startAutoSwipe arms it again, so a changed swipeDura takes effect from the next
// arming.
void ImageSwiper::ArmAdvance() {
    Invoke(kAdvanceTimer, swipeDura, [this] { startAutoSwipe(); });
}

void ImageSwiper::Relayout() {
    // The layout runs again before drawing anyway; placing the items now keeps positions read in this
    // frame true, and the frame drawn after a recycling free of a jump.
    if (hvLayoutGroup) hvLayoutGroup->SetLayoutNow();
}

void ImageSwiper::OnEnable() {
    if (!enbaleAuto) return;
    // Cancelled first so that enabling again cannot leave two advances pending.
    CancelInvoke(kAdvanceTimer);
    ArmAdvance();
}

void ImageSwiper::OnDisable() {
    CancelInvoke(kAdvanceTimer);
}

void ImageSwiper::Start() {
    if (tipMod) {
        tipMod->imageSwiper = this;
        tipMod->gameObject()->SetActive(false);
        tipList.push_back(tipMod);
    }
    if (!scrollrect) scrollrect = GetComponent<platform::ScrollRect>();
    if (!scrolltran) scrolltran = dynamic_cast<RectTransform*>(transform());
    RectTransform* content = Content();
    if (!hvLayoutGroup && content)
        hvLayoutGroup = content->GetComponent<platform::HorizontalOrVerticalLayoutGroup>();
    if (!et) et = GetComponent<EventTrigger>();
    if (!et) et = gameObject()->AddComponent<EventTrigger>();
    if (!content) {
        platform::Log::Warning("轮播图没有可移动的内容：" + gameObject()->Path());
        return;
    }

    // The spacing is part of the pitch, the distance from one item to the next, so it must be
    // known before any position is worked out.
    if (hvLayoutGroup) Space = hvLayoutGroup->spacing;
    setItemWH();

    platform::Ref<ImageSwiper> self(this);
    // Wraps a member function so that `self` is tested on each event; once the reference reads
    // empty the event is ignored.
    auto handler = [self](void (ImageSwiper::*method)(PointerEventData&)) {
        return [self, method](PointerEventData& e) {
            if (self) (self.Get()->*method)(e);
        };
    };
    AddETEvent(*et, EventTriggerType::PointerEnter, handler(&ImageSwiper::OnPointerIn));
    AddETEvent(*et, EventTriggerType::PointerExit, handler(&ImageSwiper::OnPointerOut));
    AddETEvent(*et, EventTriggerType::BeginDrag, handler(&ImageSwiper::OnBeginDrag));
    AddETEvent(*et, EventTriggerType::EndDrag, handler(&ImageSwiper::OnEndDrag));

    // Taken before the first glide: targets reuse its x for a column and its y for a row, so the
    // content keeps its place across the swipe direction.
    initPos = {content->anchoredPosition.x, content->anchoredPosition.y, content->localPosition.z};
    InitStates();
}

void ImageSwiper::InitStates() {
    // On a repeated call the items go back to dot order first. Recycling may have rotated them,
    // and InitTips binds dots by sibling position, so without this the dots would change items.
    initItemsIndex();
    SetScrollOn(false);
    if (IsInvoking(kAdvanceTimer)) CancelInvoke();
    if (enbaleAuto) ArmAdvance();
    InitTips();
    // Starts at the end the swipe moves away from: the first shown item for right-to-left and
    // bottom-to-top, the last one otherwise.
    nowCenterNode = swipeDir == SwipeDir::RightToLeft || swipeDir == SwipeDir::BottomToTop ? GetNextCdAsc()
                                                                                           : GetNextCdDesc();
    if (nowCenterNode) doMoveToCenterNode(nowCenterNode.Get());
    refreshTipsState();
}

// Measures the first child only, hidden or not, and applies its size to all, so the items are
// expected to be equally large. If nothing can be measured, the old sizes stay.
void ImageSwiper::setItemWH() {
    RectTransform* content = Content();
    if (!hvLayoutGroup || !content || content->gameObject()->childCount() == 0) return;
    auto* first = dynamic_cast<RectTransform*>(content->gameObject()->GetChild(0)->transform());
    if (!first) return;
    Rect r = first->GetCanvasRect();
    itemWidth = r.width;
    itemHeight = r.height;
}

void ImageSwiper::InitTips() {
    RectTransform* content = Content();
    if (!content || !tipMod) return;
    GameObject* items = content->gameObject();
    for (size_t i = 0; i < items->childCount(); ++i) {
        // At most one dot is missing per pass, because earlier passes have filled the lower
        // places; that keeps tipList[i] in range below. Dots from an earlier run are reused.
        if (tipList.size() < i + 1) {
            GameObject* templateObject = tipMod->gameObject();
            GameObject* copy = platform::Instantiate(templateObject, templateObject->parent());
            TipNode* dot = copy ? copy->GetComponent<TipNode>() : nullptr;
            if (!dot) return;
            copy->transform()->localScale = {1, 1, 1};
            copy->transform()->localEulerAngles = {0, 0, 0};
            tipList.emplace_back(dot);
        }
        TipNode* dot = tipList[i].Get();
        if (!dot) continue;
        Transform* item = items->GetChild(i)->transform();
        dot->refItem = item;
        dot->gameObject()->SetActive(Shown(item));
    }
}

void ImageSwiper::refreshTipsState() {
    for (auto& ref : tipList) {
        TipNode* dot = ref.Get();
        if (!dot) continue;
        // Visibility is read again each time, so an item hidden at run time loses its dot at the
        // next refresh.
        dot->gameObject()->SetActive(dot->refItem && Shown(dot->refItem.Get()));
        if (dot->refItem && dot->refItem == nowCenterNode) {
            dot->Selected();
        } else {
            dot->Unselected();
        }
    }
}

void ImageSwiper::initItemsIndex() {
    for (size_t i = 0; i < tipList.size(); ++i) {
        TipNode* dot = tipList[i].Get();
        // Going upwards, each placement leaves the lower places alone. After a recycling to B C A,
        // putting A at 0 already gives A B C.
        if (dot && dot->refItem) dot->refItem->gameObject()->SetSiblingIndex(i);
    }
    Relayout();
}

void ImageSwiper::startAutoSwipe() {
    CancelInvoke(kAdvanceTimer);
    // Must come before the search for the next item, which does not wrap around: with the centre
    // at the last place and nothing recycled, there would be no next item.
    rePosSwiperNodes();
    if (!nowCenterNode)
        nowCenterNode = swipeDir == SwipeDir::RightToLeft || swipeDir == SwipeDir::BottomToTop
                            ? GetNextCdAsc()
                            : GetNextCdDesc();
    if (nowCenterNode) {
        // The sibling index is read after the recycling, which renumbers the items.
        Transform* next = getNextNode(static_cast<int>(nowCenterNode->gameObject()->GetSiblingIndex()));
        // With no further shown item the centre stays where it is, and the timer is still armed
        // for another try.
        if (next) {
            nowCenterNode = next;
            doMoveToCenterNode(next);
        }
    }
    if (enbaleAuto) ArmAdvance();
}

void ImageSwiper::MoveTopLineToBottom() {
    if (Transform* first = GetNextCdAsc()) {
        first->gameObject()->SetAsLastSibling();
        Relayout();
    }
}

void ImageSwiper::MoveBottomLineToTop() {
    if (Transform* last = GetNextCdDesc()) {
        last->gameObject()->SetAsFirstSibling();
        Relayout();
    }
}

Transform* ImageSwiper::GetNextCdAsc() const {
    RectTransform* content = Content();
    if (!content) return nullptr;
    GameObject* items = content->gameObject();
    for (size_t i = 0; i < items->childCount(); ++i)
        if (items->GetChild(i)->activeSelf()) return items->GetChild(i)->transform();
    return nullptr;
}

Transform* ImageSwiper::GetNextCdDesc() const {
    RectTransform* content = Content();
    if (!content) return nullptr;
    GameObject* items = content->gameObject();
    // Tests before decrementing, so the unsigned index neither wraps at zero nor fails on empty
    // content.
    for (size_t i = items->childCount(); i-- > 0;)
        if (items->GetChild(i)->activeSelf()) return items->GetChild(i)->transform();
    return nullptr;
}

// Counts the shown siblings before the item, which gives its slot in the row. With A, hidden B and
// C, the answer for C is 1 although its sibling index is 2. Hidden items and those that are not
// direct children give -1.
int ImageSwiper::getNodeActiveIndex(const Transform* tran) const {
    RectTransform* content = Content();
    if (!content || !Shown(tran) || tran->parent() != content) return -1;
    GameObject* items = content->gameObject();
    int index = 0;
    for (size_t i = 0; i < items->childCount(); ++i) {
        GameObject* child = items->GetChild(i);
        if (child == ObjectOf(tran)) return index;
        if (child->activeSelf()) ++index;
    }
    return -1;
}

// The reverse of getNodeActiveIndex: the counter stays at -1 until the first shown child. An index
// past the last shown child gives null even if it is below childCount.
Transform* ImageSwiper::getActiveChild(const Transform* parent, int idx) {
    if (!parent) return nullptr;
    GameObject* items = parent->gameObject();
    if (idx < 0 || static_cast<size_t>(idx) >= items->childCount()) return nullptr;
    int counter = -1;
    for (size_t i = 0; i < items->childCount(); ++i) {
        GameObject* child = items->GetChild(i);
        if (child->activeSelf()) ++counter;
        if (counter == idx) return child->transform();
    }
    return nullptr;
}

// Takes a sibling index, not a slot among shown items, and searches towards the end or the start
// depending on the direction. An index of -1 starts the forward search at the first child.
Transform* ImageSwiper::getNextNode(int idx) const {
    RectTransform* content = Content();
    if (!content) return nullptr;
    GameObject* items = content->gameObject();
    const int count = static_cast<int>(items->childCount());
    if (swipeDir == SwipeDir::BottomToTop || swipeDir == SwipeDir::RightToLeft) {
        for (int i = idx + 1; i < count; ++i)
            if (i >= 0 && items->GetChild(i)->activeSelf()) return items->GetChild(i)->transform();
    } else {
        for (int i = std::min(idx, count) - 1; i >= 0; --i)
            if (items->GetChild(i)->activeSelf()) return items->GetChild(i)->transform();
    }
    return nullptr;
}

void ImageSwiper::doMoveToCenterNode(Transform* tran) {
    // Highlights the dot of nowCenterNode, which the callers have therefore set before calling.
    refreshTipsState();
    nowCenterNode = tran;
    RectTransform* content = Content();
    const int i = getNodeActiveIndex(tran);
    if (!content || i < 0 || static_cast<size_t>(i) >= content->gameObject()->childCount()) return;
    const Rect view = View();
    platform::Vector2 target;
    // Lines up the far edge of the item's slot with the far edge of the view. For a row with an
    // 800 wide view, a pitch of 800 and no margin, slot 1 gives 800 - 800 * 2 = -800. A column has
    // the opposite sign, because its content moves up as y grows.
    if (Vertical()) {
        target = {initPos.x, PitchY() * static_cast<float>(i + 1) + TopMargin() - view.height};
    } else {
        target = {view.width - LeftMargin() - PitchX() * static_cast<float>(i + 1), initPos.y};
    }
    // A glide still running would pull the content towards its old target at the same time.
    platform::Tweens::Kill(*content);
    platform::Tweens::AnchorPos(*content, target, swipeTime);
}

// Works the slot out from the content's position. For a column with a view height and pitch of
// 400, no margin and y = 560, (560 + 400) / 400 = 2.4 rounds to 2, which is slot 1. A result that
// rounds to 0 becomes slot -1 and returns null.
Transform* ImageSwiper::getNowCenterTran() const {
    RectTransform* content = Content();
    const Rect view = View();
    float v = 0;
    std::string failure;
    if (!content) {
        failure = "the scroll view has no content";
    } else if (!Vertical() && !Horizontal()) {
        return getActiveChild(content, 0);
    } else if (!hvLayoutGroup) {
        // A pitch of zero is ruled out below, before the divisions.
        failure = "the content has no row or column layout";
    } else if (Vertical() ? PitchY() == 0 : PitchX() == 0) {
        failure = "the items have no size";
    } else if (Vertical()) {
        v = (content->anchoredPosition.y + view.height - TopMargin()) / PitchY();
    } else {
        v = (view.width - content->anchoredPosition.x + LeftMargin()) / PitchX();
    }
    if (!failure.empty()) {
        platform::Log::Warning("获取当前对象异常：" + failure);
        return nullptr;
    }
    // Halves go to the even neighbour (the default rounding mode).
    const int idx = static_cast<int>(std::nearbyint(std::fabs(v))) - 1;
    return getActiveChild(content, idx);
}

// Moves one end item to the other end and shifts the content by one pitch the other way, so the
// picture stays still while room for the next glide appears. For right-to-left with a pitch of 800
// and x = -800, A B C becomes B C A and x becomes 0; B is still in view and C is now next.
void ImageSwiper::rePosSwiperNodes() {
    // The size may have been unavailable at Start, so it is measured again while it is zero.
    if (itemWidth == 0 || itemHeight == 0) setItemWH();
    if (itemWidth == 0 || itemHeight == 0) return;
    RectTransform* content = Content();
    if (!content) return;
    const Rect view = View();
    const Rect bounds = content->GetCanvasRect();
    platform::Vector2& pos = content->anchoredPosition;
    const float pitchX = PitchX(), pitchY = PitchY();
    const float spare = static_cast<float>(ItemNum);
    // Recycles only if the content exceeds the view by ItemNum pitches: with a view and pitch of
    // 800 and ItemNum 1 it has to be at least 1600 long.
    if (Vertical() && bounds.height >= view.height + pitchY * spare) {
        if (swipeDir == SwipeDir::BottomToTop && pos.y >= pitchY) {
            MoveTopLineToBottom();
            pos.y -= pitchY;
        } else if (swipeDir == SwipeDir::TopToBottom && pos.y <= pitchY) {
            MoveBottomLineToTop();
            pos.y += pitchY;
        }
    } else if (Horizontal() && bounds.width >= view.width + pitchX * spare) {
        if (swipeDir == SwipeDir::LeftToRight && pos.x >= -pitchX) {
            MoveBottomLineToTop();
            pos.x -= pitchX;
        } else if (swipeDir == SwipeDir::RightToLeft && pos.x <= -pitchX) {
            MoveTopLineToBottom();
            pos.x += pitchX;
        }
    }
}

void ImageSwiper::AddETEvent(EventTrigger& et, EventTriggerType ei,
                             std::function<void(PointerEventData&)> ua) {
    et.AddListener(ei, std::move(ua));
}

void ImageSwiper::OnPointerIn(PointerEventData&) {
    if (enbaleDrag) SetScrollOn(true);
    CancelInvoke(kAdvanceTimer);
}

void ImageSwiper::OnPointerOut(PointerEventData&) {
    SetScrollOn(false);
    if (enbaleAuto) ArmAdvance();
}

void ImageSwiper::OnBeginDrag(PointerEventData&) {
    if (enbaleDrag) {
        // Otherwise the running glide and the drag would both move the content.
        if (RectTransform* content = Content()) platform::Tweens::Kill(*content);
        SetScrollOn(true);
    }
    CancelInvoke(kAdvanceTimer);
}

void ImageSwiper::OnEndDrag(PointerEventData&) {
    SetScrollOn(false);
    // If no item can be determined, the old centre is kept and no glide starts. The timer is not
    // armed here; OnPointerOut does that.
    if (Transform* centre = getNowCenterTran()) {
        nowCenterNode = centre;
        doMoveToCenterNode(centre);
    }
    if (enbaleDrag) SetScrollOn(true);
}

void ImageSwiper::ClickTips(Transform* sender) {
    if (!sender) return;
    // Dot order is restored before the target is computed, so the slot matches the dot: the third
    // of three shown items with a view and pitch of 800 goes to 800 - 2400 = -1600.
    initItemsIndex();
    nowCenterNode = sender;
    doMoveToCenterNode(sender);
}

TERVANE_COMPONENT(ImageSwiper);
