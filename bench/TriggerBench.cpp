// The trigger step of a busy shooter frame: 2,000 active colliders on four layers with the game's layer
// matrix (the plane, 200 enemies, 1,600 player bullets, 199 enemy bullets) over a 7.5 x 16 field, all
// moving every frame. Measures the frame loop's trigger step (shapes, grid, pairs, enter events) plus the
// moves; the objects wrap around instead of leaving so that the count stays at 2,000.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/object/GameObject.h"
#include "platform/physics/BoxCollider2D.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/physics/ITriggerEnter2DHandler.h"
#include "platform/physics/Physics2D.h"
#include "platform/runtime/Runtime.h"

namespace {

using namespace platform;

class Counter : public Component, public ITriggerEnter2DHandler {
  public:
    int* entered = nullptr;
    void OnTriggerEnter2D(Collider2D*) override { ++*entered; }
};

struct Mover {
    Transform* transform;
    float speed;  // world units per frame, up (+) or down (-)
};

void BM_TriggerStep2000(benchmark::State& state) {
    Runtime runtime;
    Physics2D& world = Physics2D::Current();
    world.SetLayers({"Player", "Enemy", "PlayerBullet", "EnemyBullet"});
    for (int a = 0; a < Physics2D::kMaxLayers; ++a)
        for (int b = 0; b < Physics2D::kMaxLayers; ++b)
            world.SetLayerCollision(a, b, false);
    // Argument 1: the game's matrix; 0: no layers touch, which leaves the cost of finding nothing.
    if (state.range(0) == 1) {
        int player = world.NameToLayer("Player"), enemy = world.NameToLayer("Enemy");
        world.SetLayerCollision(player, enemy, true);
        world.SetLayerCollision(player, world.NameToLayer("EnemyBullet"), true);
        world.SetLayerCollision(enemy, world.NameToLayer("PlayerBullet"), true);
    }

    int entered = 0;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> x(-3.75f, 3.75f), y(-8, 8);
    std::vector<Mover> movers;
    auto make = [&](const char* layer, bool circle, float size, float speed) {
        auto* go = GameObject::Create(layer);
        go->transform()->localPosition = {x(random), y(random), 0};
        go->AddComponent<Counter>()->entered = &entered;
        Collider2D* c;
        if (circle) {
            auto* cc = go->AddComponent<CircleCollider2D>();
            cc->radius = size / 2;
            c = cc;
        } else {
            auto* bc = go->AddComponent<BoxCollider2D>();
            bc->size = {size, size * 1.5f};
            c = bc;
        }
        c->layer = layer;
        movers.push_back({go->transform(), speed});
    };
    make("Player", false, 1.0f, 0);
    for (int i = 0; i < 200; ++i)
        make("Enemy", i % 2 == 0, 0.8f, -0.03f);
    for (int i = 0; i < 1600; ++i)
        make("PlayerBullet", false, 0.12f, 0.15f);
    for (int i = 0; i < 199; ++i)
        make("EnemyBullet", true, 0.15f, -0.08f);

    for (auto _ : state) {
        for (auto& m : movers) {
            auto& p = m.transform->localPosition;
            p.y += m.speed;
            if (p.y > 8) p.y -= 16;
            if (p.y < -8) p.y += 16;
        }
        world.Step();
    }
    state.counters["colliders"] = static_cast<double>(world.colliderCount());
    state.counters["contacts"] = static_cast<double>(world.contactCount());
    state.counters["enters/step"] =
        benchmark::Counter(static_cast<double>(entered), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TriggerStep2000)->ArgName("gameLayers")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
