#pragma once
// The kinds of enemy objects; a value of Boss_1 or more is a boss.
#include <cstdint>

enum class PlaneWars_EnemyType : int32_t {
    None = 0,
    Enemy_1 = 1,
    Enemy_2 = 2,
    Enemy_3 = 3,
    Boss_1 = 4,
    Boss_2 = 5
};

inline bool IsBoss(PlaneWars_EnemyType type) {
    return static_cast<int32_t>(type) >= static_cast<int32_t>(PlaneWars_EnemyType::Boss_1);
}
