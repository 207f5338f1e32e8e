/*
 * Keeps the value and caption of a dropdown in step and builds the list that it opens. A click
 * leads to Show, which makes an invisible blocker over the whole root, then the list, then one row
 * for each option. A click on the blocker leads to Hide; a click on a row sets the value and then
 * hides the list. Rows are made from the options at the moment of opening, so later changes to the
 * options reach them at the next opening.
 */
#include "platform/ui/Dropdown.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/object/Objects.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {

RectTransform* MakeRect(const std::string& name, GameObject* parent, Vector2 anchorMin, Vector2 anchorMax,
                        Vector2 pivot, Vector2 position, Vector2 size) {
    return RectTransform::Place(GameObject::Create(name, parent), anchorMin, anchorMax, pivot, position,
                                size);
}

// The outermost canvas above the object: the open list goes there so that it is drawn above the rest.
GameObject* TopCanvas(GameObject* object) {
    GameObject* top = nullptr;
    for (GameObject* o = object; o; o = o->parent())
        if (o->GetComponent<Canvas>()) top = o;
    if (top) return top;
    // With no canvas above the object, the root of its tree serves instead.
    for (top = object; top->parent(); top = top->parent()) {
    }
    return top;
}

}  // namespace

int Dropdown::Clamp(int v) const {
    // The empty case comes first because std::clamp needs an upper bound that is not below the
    // lower one, and here it would be -1. With three options, 7 becomes 2 and -4 becomes 0.
    return options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::RefreshShownValue() {
    if (Text* caption = captionText.Get()) {
        std::string shown = SelectedOptionText();
        // Assigned only when it differs, because LateUpdate comes through here again and again
        // with the same text.
        if (caption->text != shown) caption->text = std::move(shown);
    }
}

void Dropdown::SetValue(int v) {
    v = Clamp(v);
    // Picking the current option again raises no event, but the caption is refreshed, since the
    // text of that option may have changed.
    if (v == value) {
        RefreshShownValue();
        return;
    }
    // Value and caption are both new before the event goes out, so its handlers see the finished
    // change. A handler may destroy this dropdown, so no member is touched after the call.
    value = v;
    RefreshShownValue();
    onValueChanged.Invoke(v);
}

void Dropdown::SetValueWithoutNotify(int v) {
    value = Clamp(v);
    RefreshShownValue();
}

GameObject* Dropdown::GetItem(int index) const {
    // A closed list has no rows, so any index then gives null.
    if (index < 0 || index >= static_cast<int>(_items.size())) return nullptr;
    return _items[static_cast<size_t>(index)].Get();
}

void Dropdown::ScrollItemIntoView(int index) {
    GameObject* row = GetItem(index);
    auto* scroll = _list ? _list->GetComponent<ScrollRect>() : nullptr;
    auto* listRect = _list ? dynamic_cast<RectTransform*>(_list->transform()) : nullptr;
    auto* rowRect = row ? dynamic_cast<RectTransform*>(row->transform()) : nullptr;
    if (!scroll || !scroll->content || !listRect || !rowRect) return;
    Rect view = listRect->GetCanvasRect(), r = rowRect->GetCanvasRect();
    // Canvas y grows upwards, so a row that sticks out at the top needs the content moved down.
    // Example: a row top at 900 and a view top at 860 lower the content by 40.
    if (r.yMax() > view.yMax()) {
        scroll->content->anchoredPosition.y -= r.yMax() - view.yMax();
    } else if (r.y < view.y) {
        scroll->content->anchoredPosition.y += view.y - r.y;
    }
    // Scrolling still under way could carry the row out of view again.
    scroll->StopMovement();
}

void Dropdown::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) Show();
}

void Dropdown::Show() {
    if (IsExpanded() || !IsInteractable() || options.empty()) return;
    auto* own = dynamic_cast<RectTransform*>(transform());
    if (!own) {
        Log::Warning("dropdown '" + gameObject()->Path() + "' has no RectTransform, so its list cannot open");
        return;
    }
    GameObject* root = TopCanvas(gameObject());
    Rect area = Canvas::ReferenceRect();
    // A root without a canvas is measured by its own rectangle. The list is anchored to the root's
    // lower left corner, so its position is later taken relative to this area's origin.
    if (auto* rootRect = dynamic_cast<RectTransform*>(root->transform());
        rootRect && !root->GetComponent<Canvas>())
        area = rootRect->GetCanvasRect();
    Rect d = own->GetCanvasRect();
    int n = static_cast<int>(options.size());
    // At least 1 unit, so that rows keep some height even when the dropdown itself has none.
    float rowH = itemHeight > 0 ? itemHeight : std::max(1.f, d.height);
    float total = rowH * static_cast<float>(n);
    // Below the dropdown when it fits or when there is more room below than above; a list taller than
    // the room scrolls.
    float below = d.y - area.y, above = area.yMax() - d.yMax();
    // Ten rows of 60 make 600. With 400 below and 700 above, the list opens upwards at its full
    // 600; with 400 below and 300 above, it opens downwards, 400 tall, and scrolls.
    bool down = total <= below || below >= above;
    // One row stays visible even where there is less room than that.
    float height = std::min(total, std::max(rowH, down ? below : above));
    float y = down ? d.y - height : d.yMax();

    // The blocker and the rows are not children of this dropdown, so their listeners hold it
    // weakly and check it before each use.
    Ref<Dropdown> self(this);
    // Made before the list, so that it lies beneath it and gets just the taps that miss the list.
    RectTransform* blocker = MakeRect("Blocker", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    // Fully transparent, yet needed: an object without an Image or Text is no raycast target, and
    // taps would go through to what lies behind.
    blocker->gameObject()->AddComponent<Image>()->color = {0, 0, 0, 0};
    auto* closer = blocker->gameObject()->AddComponent<Button>();
    closer->transition = Transition::None;
    closer->onClick.AddListener([self] {
        if (self) self->Hide();
    });
    _blocker = blocker->gameObject();

    RectTransform* list = MakeRect("Dropdown List", root, {0, 0}, {0, 0}, {0, 0}, {d.x - area.x, y - area.y},
                                   {d.width, height});
    list->gameObject()->AddComponent<Image>()->color = listColor;
    list->gameObject()->AddComponent<RectMask2D>();
    // Hangs from the top edge of the list, as wide as the list and as tall as all rows together;
    // the part beyond the list's height is what scrolls.
    RectTransform* content =
        MakeRect("Content", list->gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {}, {0, total});
    auto* scroll = list->gameObject()->AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
    _list = list->gameObject();

    // Rows copy the caption's look and its inset within the dropdown.
    Text* caption = captionText.Get();
    float insetLeft = 20, insetRight = 20;
    if (auto* captionRect = caption ? dynamic_cast<RectTransform*>(caption->transform()) : nullptr) {
        Rect c = captionRect->GetCanvasRect();
        // A caption that reaches beyond the dropdown's edge counts as having no inset on that
        // side.
        insetLeft = std::max(0.f, c.x - d.x);
        insetRight = std::max(0.f, d.xMax() - c.xMax());
    }
    _items.clear();
    for (int i = 0; i < n; ++i) {
        // Row i hangs i row heights below the top of the content: at 60 a row, row 2 sits at -120.
        RectTransform* row = MakeRect("Item " + std::to_string(i), content->gameObject(), {0, 1}, {1, 1},
                                      {0.5f, 1}, {0, -rowH * static_cast<float>(i)}, {0, rowH});
        row->gameObject()->AddComponent<Image>()->color = i == value ? selectedItemColor : listColor;
        row->gameObject()->AddComponent<Button>()->onClick.AddListener([self, i] {
            if (self) self->OnItemChosen(i);
        });
        // Stretched over the row, then narrowed by both insets and shifted to keep them unequal.
        // Insets of 20 and 60 take 80 off the width and move the centre by -20, which leaves 20 on
        // the left and 60 on the right.
        RectTransform* labelRect =
            MakeRect("Item Label", row->gameObject(), {0, 0}, {1, 1}, {0.5f, 0.5f},
                     {(insetLeft - insetRight) / 2, 0}, {-(insetLeft + insetRight), 0});
        auto* label = labelRect->gameObject()->AddComponent<Text>();
        label->text = options[static_cast<size_t>(i)].text;
        label->richText = false;
        if (caption) {
            label->fontSize = caption->fontSize;
            label->color = caption->color;
            label->alignment = caption->alignment;
            label->bold = caption->bold;
        }
        _items.emplace_back(row->gameObject());
    }
    // A list that scrolls opens with the selected row centred as far as the ends allow. With ten
    // rows of 60 in a height of 400, value 5 gives 300 - 170 = 130, within the limit of 200; value
    // 9 would give 370 and stops at 200.
    if (total > height)
        content->anchoredPosition.y =
            std::clamp(rowH * static_cast<float>(value) - (height - rowH) / 2, 0.f, total - height);
}

void Dropdown::Hide() {
    // References that are empty or whose object is gone are skipped, so hiding a closed list does
    // nothing.
    for (Ref<GameObject>* part : {&_list, &_blocker}) {
        if (GameObject* object = part->Get()) {
            // Hidden at once so it takes no more taps; destroyed at the frame's safe point.
            object->SetActive(false);
            Destroy(object);
        }
        part->Reset();
    }
    _items.clear();
}

void Dropdown::OnItemChosen(int index) {
    // The value-changed handlers run inside SetValue and may destroy this dropdown, so the weak
    // reference is asked before Hide touches any member.
    Ref<Dropdown> self(this);
    SetValue(index);
    if (self) Hide();
}

void Dropdown::OnEnable() {
    Selectable::OnEnable();
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    // The open list hangs under the root, not under this object, so it would stay on screen after
    // the dropdown is disabled unless it is closed here.
    Hide();
    Selectable::OnDisable();
}

void Dropdown::LateUpdate() {
    // Options and value are public fields: code that changed them sees the caption follow.
    RefreshShownValue();
    Selectable::LateUpdate();
}

}  // namespace platform
