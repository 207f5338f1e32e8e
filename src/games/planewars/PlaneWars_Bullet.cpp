/*
 * Moves a bullet straight up or down each frame and deactivates it beyond the field's edge.
 * Without a manager it stays put.
 */
#include "games/planewars/PlaneWars_Bullet.h"

#include "games/planewars/PlaneWars_GameManager.h"
#include "platform/time/Time.h"

void PlaneWars_Bullet::Update() {
    PlaneWars_GameManager* manager = gameManager.Get();
    if (!manager) return;
    float step = manager->BulletFlySpeed * platform::Time::deltaTime();
    platform::Transform* t = transform();
    platform::Vector3 p = t->position();
    // Every other name, boss bullets included, flies down.
    if (gameObject()->name() == "PlayerBullet") {
        p.y += step;
        t->SetPosition(p);
        // With PointRect.y at 5, the bullet goes once it is above 6.
        if (p.y > manager->PointRect.y + 1) gameObject()->SetActive(false);
    } else {
        p.y -= step;
        t->SetPosition(p);
        if (p.y < -1 - manager->PointRect.y) gameObject()->SetActive(false);
    }
}

void PlaneWars_Bullet::DescribeForAutomation(platform::Json& out) const {
    platform::Vector3 p = transform()->position();
    out["position"] = {p.x, p.y};
}

TERVANE_COMPONENT(PlaneWars_Bullet);
