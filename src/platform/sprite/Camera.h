#pragma once
// The orthographic camera of the game world: it sees `orthographicSize` world units above and below its
// position, as wide as the screen's aspect allows. Converts between screen pixels (origin top left, y
// down, as input reports them) and world positions (y up).
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

class Camera : public Component {
  public:
    ~Camera() override;

    float orthographicSize = 5;
    Color backgroundColor{0, 0, 0, 0};  // alpha 0: the screen's own clear colour shows

    // The active and enabled camera on an object tagged "MainCamera", else the first camera that became
    // active and enabled; null if none. Cheap enough to ask every frame.
    static Camera* main();

    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // World units per screen pixel.
    float UnitsPerPixel() const;

    template <class V>
    void Reflect(V& v) {
        v("orthographicSize", orthographicSize);
        v("backgroundColor", backgroundColor);
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
