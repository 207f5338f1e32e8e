// Registration of the UI types by the names scene files use.
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextStack.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"

using namespace platform;
// A new UI component that scene files should name needs its header included above and a line here.
// The bare class names resolve through the using directive, because the classes live in the
// platform namespace. Selectable, the shared base of Button and Dropdown, has no line of its own,
// so this list gives it no name; its fields reach a scene through the classes derived from it.
TERVANE_COMPONENT(RectTransform);
TERVANE_COMPONENT(Canvas);
TERVANE_COMPONENT(Text);
TERVANE_COMPONENT(Image);
TERVANE_COMPONENT(CanvasGroup);
TERVANE_COMPONENT(RectMask2D);
TERVANE_COMPONENT(Button);
TERVANE_COMPONENT(Toggle);
TERVANE_COMPONENT(ToggleGroup);
TERVANE_COMPONENT(InputField);
TERVANE_COMPONENT(Dropdown);
TERVANE_COMPONENT(Slider);
TERVANE_COMPONENT(ScrollRect);
TERVANE_COMPONENT(GridLayoutGroup);
TERVANE_COMPONENT(HorizontalLayoutGroup);
TERVANE_COMPONENT(VerticalLayoutGroup);
TERVANE_COMPONENT(EventTrigger);
TERVANE_COMPONENT(TextStack);
