#pragma once
// The player's plane: follows the held pointer sideways with a smoothed step, fires a volley by itself
// every FireSpeed seconds (the muzzles by difficulty) whether or not the pointer is held, and ends the game
// at the first contact with anything.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/assets/TextAsset.h"
#include "platform/object/Component.h"
#include "platform/physics/ITriggerEnter2DHandler.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/sprite/SpriteRenderer.h"

class PlaneWars_GameManager;

class PlaneWars_Player : public platform::Component, public platform::ITriggerEnter2DHandler {
  public:
    platform::Ref<platform::SpriteRenderer> BgSpriteRenderer;
    std::vector<std::shared_ptr<platform::Texture2D>> BGSprites;
    float smoothing = 1;
    float FireSpeed = 1;
    platform::Ref<platform::GameObject> Bullet;
    platform::Ref<platform::Transform> BulletPoint1, BulletPoint2, BulletPoint3;
    std::vector<std::shared_ptr<platform::Texture2D>> RSprites;
    platform::Ref<platform::SpriteRenderer> LSpriteRenderer, RSpriteRenderer;
    platform::Ref<PlaneWars_GameManager> gameManager;
    std::shared_ptr<platform::AudioClip> BulletClip;

    void StartInit(int32_t diff);
    int32_t difficulty() const { return _planeWarsDifficultyDropdown; }
    // A trigger contact: whatever touches the plane ends the game.
    void OnTriggerEnter2D(platform::GameObject* other);
    void OnTriggerEnter2D(platform::Collider2D* other) override;

    template <class V>
    void Reflect(V& v) {
        v("BgSpriteRenderer", BgSpriteRenderer);
        v("BGSprites", BGSprites);
        v("smoothing", smoothing);
        v("FireSpeed", FireSpeed);
        v("Bullet", Bullet);
        v("BulletPoint1", BulletPoint1);
        v("BulletPoint2", BulletPoint2);
        v("BulletPoint3", BulletPoint3);
        v("RSprites", RSprites);
        v("LSpriteRenderer", LSpriteRenderer);
        v("RSpriteRenderer", RSpriteRenderer);
        v("gameManager", gameManager);
        v("BulletClip", BulletClip);
    }

  protected:
    // Dresses the plane's layers from the palette before its first frame (red left, blue right), unless a
    // game has already started and dressed them.
    void Start() override;
    void Update() override;

  private:
    bool _dressed = false;
    void Fire();

    float _timer = 0;
    int32_t _planeWarsDifficultyDropdown = 0;
};
