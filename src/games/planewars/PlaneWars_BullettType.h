#pragma once
// The kinds of bullets. A bullet object carries its kind's name as its object name, and bullets are told
// apart by that name only.
#include <cstdint>
#include <string>

enum class PlaneWars_BullettType : int32_t { None = 0, EnemyBullet = 1, BossBullet = 2, PlayerBullet = 3 };

inline std::string BullettTypeName(PlaneWars_BullettType type) {
    switch (type) {
        case PlaneWars_BullettType::EnemyBullet:
            return "EnemyBullet";
        case PlaneWars_BullettType::BossBullet:
            return "BossBullet";
        case PlaneWars_BullettType::PlayerBullet:
            return "PlayerBullet";
        case PlaneWars_BullettType::None:
            break;
    }
    return "None";
}
