#pragma once
// Charts drawn with the engine's own UI: plain rectangles and labels created under a container object, in
// the container's canvas units with the origin at its lower-left corner. Clear() removes what was drawn.
#include <string>

#include "platform/base/Vector.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Text.h"

class ChartCanvas {
  public:
    explicit ChartCanvas(platform::GameObject* container) : _container(container) {}

    void Clear();
    // A rectangle with its lower-left corner at (x, y).
    void Box(float x, float y, float width, float height, platform::Color color, float radius = 0);
    // A label centred on (x, y).
    void Label(float x, float y, float width, const std::string& text, int fontSize, platform::Color color,
               platform::TextAnchor alignment = platform::TextAnchor::MiddleCenter);

    static platform::Color Hex(unsigned rgb);

  private:
    platform::GameObject* Child(const std::string& name, float x, float y, float width, float height);

    platform::GameObject* _container;
    int _count = 0;
};
