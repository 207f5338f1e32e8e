#pragma once
// One enemy or boss. Each activation places it anew (ordinary enemies above the top edge, bosses inside
// the field) with full hit points; once per object, before its first movement, it colours its two layers
// red and blue, picks a skin and takes the stored difficulty's raised hit points and speed. Ordinary
// enemies fly down and leave at the bottom; bosses sweep from side to side until shot down.
#include <cstdint>
#include <memory>
#include <vector>

#include "games/planewars/PlaneWars_BullettType.h"
#include "games/planewars/PlaneWars_EnemyType.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/physics/ITriggerEnter2DHandler.h"
#include "platform/scene/ComponentRegistry.h"

class PlaneWars_GameManager;
namespace platform {
class SpriteRenderer;
}

class PlaneWars_Enemy : public platform::Component, public platform::ITriggerEnter2DHandler {
  public:
    struct Skin {
        // Only the first picture is used.
        std::vector<std::shared_ptr<platform::Texture2D>> GreenSkin;

        template <class V>
        void Reflect(V& v) {
            v("GreenSkin", GreenSkin);
        }
    };

    PlaneWars_EnemyType EnemyType = PlaneWars_EnemyType::None;
    PlaneWars_BullettType BullettType = PlaneWars_BullettType::None;
    platform::Ref<PlaneWars_GameManager> gameManager;
    float X = 0, Y = 0;
    float Width = 0, Height = 0;
    float Timer = 1;
    float Speed = 1;
    int32_t Bloom = 1;
    int32_t Score = 1;
    bool IsFire = false;
    platform::Ref<platform::GameObject> Bullet;
    platform::Ref<platform::Transform> BulletPoint;
    std::vector<Skin> BossList;
    std::vector<Skin> EnemyList;

    // The hit points left in this flight.
    int32_t bloom() const { return _bloom; }
    // A trigger contact: only the player's bullets count, once the enemy is inside the field, and such a
    // bullet is always spent.
    void OnTriggerEnter2D(platform::GameObject* other);
    void OnTriggerEnter2D(platform::Collider2D* other) override;
    // Where it is and its hit points left, for tests that steer the plane.
    void DescribeForAutomation(platform::Json& out) const override;

    template <class V>
    void Reflect(V& v) {
        v("EnemyType", EnemyType);
        v("BullettType", BullettType);
        v("gameManager", gameManager);
        v("X", X);
        v("Y", Y);
        v("Width", Width);
        v("Height", Height);
        v("Timer", Timer);
        v("Speed", Speed);
        v("Bloom", Bloom);
        v("Score", Score);
        v("IsFire", IsFire);
        v("Bullet", Bullet);
        v("BulletPoint", BulletPoint);
        v("BossList", BossList);
        v("EnemyList", EnemyList);
    }

  protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

  private:
    float _timer = 0;
    platform::Vector3 _vector{1, 0, 0};
    int32_t _bloom = 0;
    platform::Ref<platform::SpriteRenderer> _left, _right;
};
