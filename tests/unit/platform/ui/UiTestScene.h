#pragma once
// Test support for UI units: a runtime with its event system, canvases and boxes placed by canvas
// rectangles, and a finger that presses, moves and releases at canvas points.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {
inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "}";
}
inline void PrintTo(const Vector2& v, std::ostream* os) {
    *os << "(" << v.x << ", " << v.y << ")";
}
}  // namespace platform

namespace uitest {

using namespace platform;

// Puts an object's rectangle at `rect` (canvas units, lower-left origin) under its parent.
inline RectTransform* Place(GameObject* object, Rect rect) {
    auto* rt = dynamic_cast<RectTransform*>(object->transform());
    if (!rt) rt = object->ReplaceTransform<RectTransform>();
    rt->SetCanvasRect(rect);
    return rt;
}

inline GameObject* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* object = GameObject::Create(name);
    object->ReplaceTransform<RectTransform>();
    object->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return object;
}

// An object with an image that takes hits (or not).
inline GameObject* Box(const std::string& name, GameObject* parent, Rect rect, bool raycastTarget = true) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, rect);
    object->AddComponent<Image>()->raycastTarget = raycastTarget;
    return object;
}

inline Text* Label(const std::string& name, GameObject* parent, Rect rect) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, rect);
    return object->AddComponent<Text>();
}

inline Vector2 Centre(GameObject* object) {
    return dynamic_cast<RectTransform*>(object->transform())->GetCanvasRect().center();
}

inline bool IsChildOf(const GameObject* object, const GameObject* ancestor) {
    for (const GameObject* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _savedW = Screen::width();
        _savedH = Screen::height();
        // A screen of other proportions than the canvas, so the tests also cover the mapping.
        Screen::SetCurrentSize(1080, 1920, false);
        Input::Reset();
    }
    void TearDown() override {
        Screen::SetCurrentSize(_savedW, _savedH, false);
        Input::Reset();
    }
    void Frame() { rt.Step(1.0f / 60); }

    // The finger, at canvas points.
    void Down(Vector2 p) {
        events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(p), PointerPress::Held);
    }
    void MoveTo(Vector2 p) {
        events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(p), PointerPress::Held);
    }
    void Up(Vector2 p) {
        events.ProcessPointer(kFinger, EventSystem::CanvasToScreen(p), PointerPress::Released);
    }
    void Tap(Vector2 p) {
        Down(p);
        Up(p);
    }
    void Tap(GameObject* object) { Tap(Centre(object)); }
    void Drag(Vector2 from, Vector2 to, int steps = 4) {
        Down(from);
        for (int i = 1; i <= steps; ++i)
            MoveTo(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
        Up(to);
    }

    static constexpr int kFinger = 7;
    Runtime rt;
    EventSystem& events = EventSystem::Install(rt);
    GameObject* canvas = MakeCanvas();

  private:
    int _savedW = 0, _savedH = 0;
};

}  // namespace uitest
