// Registration of the UI controls, and the little behaviour they have beyond their fields.
#include "platform/scene/ComponentRegistry.h"
#include "platform/text/Utf16.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace platform {

void InputField::SetTextFromUser(std::string value) {
    if (characterLimit > 0) value = Utf16::Left(value, static_cast<size_t>(characterLimit));
    if (value == text) return;
    text = std::move(value);
    onValueChanged.Invoke(text);
}

}  // namespace platform

using namespace platform;
TERVANE_COMPONENT(RectTransform);
TERVANE_COMPONENT(Canvas);
TERVANE_COMPONENT(Text);
TERVANE_COMPONENT(Image);
TERVANE_COMPONENT(CanvasGroup);
TERVANE_COMPONENT(Button);
TERVANE_COMPONENT(Toggle);
TERVANE_COMPONENT(InputField);
TERVANE_COMPONENT(Dropdown);
TERVANE_COMPONENT(Slider);
