/*
 * Steers and fires the plane while the manager's IsStartGame is set, and turns a contact into the
 * end of the round. StartInit sets the plane's look and the difficulty, which Fire later uses to
 * choose the muzzles. Bullets and explosions are requested from the manager, which owns their
 * pools.
 */
#include "games/planewars/PlaneWars_Player.h"

#include <algorithm>

#include "games/planewars/PlaneWars_GameManager.h"
#include "games/planewars/PlaneWars_Layers.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider2D.h"
#include "platform/time/Time.h"

using platform::Application;
using platform::Vector3;

void PlaneWars_Player::StartInit(int32_t diff) {
    _planeWarsDifficultyDropdown = diff;
    _dressed = true;
    // The draw gives 0 or 1, so the eye that sees red can change from round to round.
    PlaneWars_Layers::Colour(LSpriteRenderer.Get(), RSpriteRenderer.Get(),
                             Application::RandomRange(0, 2) == 1);
    // A difficulty without a sprite of its own leaves the current sprites in place.
    if (diff >= 0 && static_cast<size_t>(diff) < RSprites.size())
        PlaneWars_Layers::Show(LSpriteRenderer.Get(), RSpriteRenderer.Get(),
                               RSprites[static_cast<size_t>(diff)]);
    if (BgSpriteRenderer && !BGSprites.empty())
        BgSpriteRenderer->sprite =
            BGSprites[static_cast<size_t>(Application::RandomRange(0, static_cast<int>(BGSprites.size())))];
}

void PlaneWars_Player::Start() {
    if (!_dressed) PlaneWars_Layers::Colour(LSpriteRenderer.Get(), RSpriteRenderer.Get(), true);
}

void PlaneWars_Player::Update() {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!manager || !manager->IsStartGame) return;
    float dt = platform::Time::deltaTime();
    if (platform::Input::GetPointer()) {
        if (auto pointer = platform::Input::pointerWorldPosition()) {
            Vector3 p = transform()->position();
            // The share of the remaining gap covered this frame: smoothing 1 at 0.02 s moves the
            // plane 2% of the way. The clamp keeps a long frame from overshooting the pointer.
            float t = std::clamp(smoothing * dt, 0.0f, 1.0f);
            p.x += (pointer->x - p.x) * t;
            transform()->SetPosition(p);
        }
    }
    _timer += dt;
    if (_timer >= FireSpeed) {
        Fire();
        // Starts again from zero and drops the excess, so a long frame fires one volley, not
        // several.
        _timer = 0;
    }
}

void PlaneWars_Player::Fire() {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!manager) return;
    std::vector<platform::Transform*> muzzles;
    switch (_planeWarsDifficultyDropdown) {
        case 1:
            muzzles = {BulletPoint2.Get(), BulletPoint3.Get()};
            break;
        case 2:
            muzzles = {BulletPoint1.Get(), BulletPoint2.Get(), BulletPoint3.Get()};
            break;
        // Difficulty 0 and any unlisted value fire from the first muzzle alone.
        default:
            muzzles = {BulletPoint1.Get()};
            break;
    }
    for (platform::Transform* muzzle : muzzles)
        manager->BulletFire(muzzle, PlaneWars_BullettType::PlayerBullet, Bullet);
    if (BulletClip) platform::AudioSource::PlayClipAtPoint(BulletClip, transform()->position());
}

void PlaneWars_Player::OnTriggerEnter2D(platform::GameObject* other) {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!other) return;
    if (manager) {
        // Both explosions are requested while the two objects are still active, at their places of
        // contact.
        manager->TransBoom(other->transform());
        manager->TransBoom(transform());
    }
    // For an object from one of the manager's pools, this also frees it for reuse.
    other->SetActive(false);
    gameObject()->SetActive(false);
    if (manager) manager->GameOver();
}

void PlaneWars_Player::OnTriggerEnter2D(platform::Collider2D* other) {
    if (other) OnTriggerEnter2D(other->gameObject());
}

TERVANE_COMPONENT(PlaneWars_Player);
