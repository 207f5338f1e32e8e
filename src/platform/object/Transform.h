#pragma once
// Position, rotation and scale of an object relative to its parent. Rotation is Euler angles in degrees;
// world placement composes parents' z rotation and scale, which is all a 2D app needs.
#include "platform/base/Vector.h"
#include "platform/object/Component.h"

namespace platform {

class Transform : public Component {
  public:
    std::string_view TypeName() const override { return "Transform"; }

    Vector3 localPosition{};
    Vector3 localEulerAngles{};
    Vector3 localScale{1, 1, 1};

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;
    float worldRotationZ() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;

    Transform* parent() const;
    void CopyLocalFrom(const Transform& other);

    template <class V>
    void Reflect(V& v) {
        v("localPosition", localPosition);
        v("localEulerAngles", localEulerAngles);
        v("localScale", localScale);
    }
};

}  // namespace platform
