/*
 * Runs an enemy's flight: OnEnable places it, Start sets its look and difficulty, Update moves it
 * and fires, and the trigger handler takes hits. The manager's PointRect serves as half the
 * field's size around the origin. Bloom is the configured strength, while _bloom counts down
 * during a flight. Enemies are deactivated, not destroyed, so the same object can fly again
 * through OnEnable.
 */
#include "games/planewars/PlaneWars_Enemy.h"

#include "games/planewars/PlaneWars_GameManager.h"
#include "games/planewars/PlaneWars_Layers.h"
#include "platform/app/Application.h"
#include "platform/physics/Collider2D.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sprite/SpriteRenderer.h"
#include "platform/time/Time.h"

using platform::Application;
using platform::Vector3;

void PlaneWars_Enemy::OnEnable() {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!manager) return;
    X = manager->PointRect.x;
    Y = manager->PointRect.y;
    // Keeps Width clear of both side edges: X 3 and Width 0.5 give -2.5 to 2.5.
    float x = Application::RandomRange(Width - X, X - Width);
    float y = 0;
    if (IsBoss(EnemyType)) {
        y = 2;
        _vector = Application::RandomRange(0, 2) == 0 ? Vector3{1, 0, 0} : Vector3{-1, 0, 0};
    } else {
        // Starting heights are spread over the space above the top edge, so enemies enter at
        // different moments.
        y = Application::RandomRange(Y + Height, 2 * Y);
    }
    transform()->SetPosition({x, y, 0});
    _bloom = Bloom;
}

void PlaneWars_Enemy::Start() {
    if (auto* left = gameObject()->Find("Enemy1")) _left = left->GetComponent<platform::SpriteRenderer>();
    if (auto* right = gameObject()->Find("Enemy2")) _right = right->GetComponent<platform::SpriteRenderer>();
    PlaneWars_Layers::Colour(_left.Get(), _right.Get(), Application::RandomRange(0, 2) == 1);
    int32_t difficulty = platform::PlayerPrefs::GetInt(PlaneWars_GameManager::kDifficultyKey, 0);
    const std::vector<Skin>& skins = IsBoss(EnemyType) ? BossList : EnemyList;
    if (!skins.empty()) {
        const Skin& skin =
            skins[static_cast<size_t>(Application::RandomRange(0, static_cast<int>(skins.size())))];
        if (!skin.GreenSkin.empty())
            PlaneWars_Layers::Show(_left.Get(), _right.Get(), skin.GreenSkin.front());
    }
    // These factors change the object's own fields, so they must be applied once. In OnEnable they
    // would compound with each reuse: at difficulty 2 a Speed of 2 would become 4, then 8.
    if (difficulty == 2) {
        Bloom *= 3;
        Speed *= 2;
    } else if (difficulty == 1) {
        Bloom *= 2;
        Speed *= 1.5f;
    }
}

void PlaneWars_Enemy::Update() {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!manager || !manager->IsStartGame) return;
    float dt = platform::Time::deltaTime();
    platform::Transform* t = transform();
    Vector3 p = t->position();
    if (!IsBoss(EnemyType)) {
        p.y -= Speed * dt;
        t->SetPosition(p);
        // An enemy that gets past the bottom adds no score, and the return keeps it from firing in
        // the frame it leaves.
        if (p.y < -manager->PointRect.y) {
            gameObject()->SetActive(false);
            return;
        }
    } else {
        // The step is subtracted, so a _vector.x of 1 moves the boss left and -1 moves it right.
        p.x -= _vector.x * Speed * dt;
        t->SetPosition(p);
        if (p.x < -manager->PointRect.x || p.x > manager->PointRect.x) _vector.x = -_vector.x;
    }
    // The timer advances only below the top edge, so nothing fires from out of view. Setting it to
    // zero drops the overshoot: with Timer 1 and frames of 0.4 seconds, shots come 1.2 seconds
    // apart.
    if (IsFire && p.y < manager->PointRect.y) {
        _timer += dt;
        if (_timer >= Timer) {
            manager->BulletFire(BulletPoint.Get(), BullettType, Bullet);
            _timer = 0;
        }
    }
}

void PlaneWars_Enemy::OnTriggerEnter2D(platform::GameObject* other) {
    if (!other || other->name() != BullettTypeName(PlaneWars_BullettType::PlayerBullet)) return;
    // The player's bullets fly on a unit past the top edge; an enemy still above it (not yet on the screen)
    // lets them pass, so nothing is shot down unseen.
    PlaneWars_GameManager* manager = gameManager.Get();
    if (manager && transform()->position().y >= manager->PointRect.y) return;
    // The score is final once the game is over: the bullets still in flight pass the frozen enemies, so the
    // running score can never climb past what the end panel shows and the best score keeps.
    if (manager && !manager->IsStartGame) return;
    --_bloom;
    if (_bloom <= 0) {
        if (manager) {
            manager->AddScore(Score);
            manager->TransBoom(transform());
        }
        gameObject()->SetActive(false);
    }
    // Reached only by a hit that counted; the early returns above leave the bullet flying.
    other->SetActive(false);
}

// Forwards to the overload holding the hit rules; a null collider is dropped here, a null object
// there.
void PlaneWars_Enemy::OnTriggerEnter2D(platform::Collider2D* other) {
    if (other) OnTriggerEnter2D(other->gameObject());
}

void PlaneWars_Enemy::DescribeForAutomation(platform::Json& out) const {
    Vector3 p = transform()->position();
    out["position"] = {p.x, p.y};
    out["bloom"] = _bloom;
}

TERVANE_COMPONENT(PlaneWars_Enemy);
