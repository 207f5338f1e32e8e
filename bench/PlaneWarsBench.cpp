// One Plane Wars frame as the game runs it: the published scene loaded from its package archive, a game
// started, and 2,000 pooled objects active at once (100 enemies and bosses, 1,840 bullets, 60 explosions)
// laid out so that none of them touch. A frame is the frame loop's whole step: the components' updates,
// the coroutines and timers, the trigger step over 2,000 colliders. Every 20 frames, outside the timing,
// the objects go back to their places, so the count stays at 2,000 and the frames stay alike.
// BM_PlaneWarsFrameDrawn adds the headless back end, which draws each frame with SDL's software renderer
// at the phone's 750 x 1624; BM_PlaneWarsGameMinute plays a whole minute on difficulty 2, the plane
// following the enemies under a held finger, and reports the mean and the slowest frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "PublishedPackage.h"
#include "games/planewars/PlaneWars_Enemy.h"
#include "games/planewars/PlaneWars_GameManager.h"
#include "games/planewars/PlaneWars_Player.h"
#include "platform/app/Application.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/input/Input.h"
#include "platform/physics/CircleCollider2D.h"
#include "platform/runtime/Runtime.h"
#include "platform/sprite/Camera.h"
#include "scenes/MainDataManager.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr float kFrame = 1.0f / 60;

using bench::BuildDir;

// The newest published PlaneWars archive of this build, unscrambled.
std::unique_ptr<AssetBundle> OpenPackage(std::string* scenePath) {
    *scenePath = MainDataManager::GetInstance().GetScenePath("PlaneWars");
    return bench::OpenPublishedScene("PlaneWars", scenePath);
}

struct Game {
    Runtime runtime{BuildDir() / "data"};
    std::unique_ptr<HeadlessBackend> screen;
    std::unique_ptr<AssetBundle> bundle;
    PlaneWars_GameManager* gm = nullptr;

    explicit Game(bool drawn) {
        if (drawn)
            screen = std::make_unique<HeadlessBackend>(runtime, Screen::kDefaultWidth, Screen::kDefaultHeight,
                                                       BuildDir() / "data" / "Fonts");
        Application::SeedRandom(1);
        std::string path;
        bundle = OpenPackage(&path);
        if (!bundle) return;
        auto text = bundle->ReadText(path);
        if (!text) return;
        runtime.scenes().LoadSceneFromText("PlaneWars", path, *text, bundle.get(), LoadSceneMode::Single);
        runtime.Step(kFrame);
        runtime.Step(kFrame);
        gm = FindObjectOfType<PlaneWars_GameManager>();
    }
    bool ok() const { return gm != nullptr; }
    void Steps(int frames) {
        for (int i = 0; i < frames; ++i)
            runtime.Step(kFrame);
    }
};

// 2,000 active pooled objects and where each goes back to.
struct Crowd {
    struct Placed {
        GameObject* object;
        Vector3 at;
    };
    std::vector<Placed> placed;

    explicit Crowd(Game& g) {
        PlaneWars_GameManager& gm = *g.gm;
        gm.StartGame(0);
        gm.CancelInvoke();  // no spawns: the crowd is fixed
        PlaneWars_Player& player = *gm.planeWars;
        player.FireSpeed = 1e9f;
        player.transform()->SetPosition({-3.4f, -7.4f, 0});
        auto grid = [](int i, int columns, float x0, float x1, float y0, float y1, int rows) {
            float x = x0 + (x1 - x0) * ((i % columns) + 0.5f) / columns;
            float y = y0 + (y1 - y0) * ((i / columns) % rows + 0.5f) / rows;
            return Vector3{x, y, 0};
        };
        struct Kind {
            void (PlaneWars_GameManager::*create)();
            int count;
        };
        int e = 0;
        for (Kind k :
             {Kind{&PlaneWars_GameManager::CreatEnemy1, 40}, Kind{&PlaneWars_GameManager::CreatEnemy2, 30},
              Kind{&PlaneWars_GameManager::CreatEnemy3, 20}, Kind{&PlaneWars_GameManager::CreatBoss1, 5},
              Kind{&PlaneWars_GameManager::CreatBoss2, 5}})
            for (int i = 0; i < k.count; ++i)
                (gm.*k.create)();
        g.runtime.Step(kFrame);  // their set-up
        for (auto* pool : {&gm.Enemy1List, &gm.Enemy2List, &gm.Enemy3List, &gm.Boss1List, &gm.Boss2List})
            for (auto& ref : *pool) {
                ref->GetComponent<PlaneWars_Enemy>()->Timer = 1e9f;
                placed.push_back({ref.Get(), grid(e++, 10, -3.5f, 3.5f, 3, 8, 10)});
            }
        Transform* muzzle = player.BulletPoint1.Get();
        auto enemyBullet = gm.Enemy2->GetComponent<PlaneWars_Enemy>()->Bullet;
        for (int i = 0; i < 1100; ++i)
            gm.BulletFire(muzzle, PlaneWars_BullettType::PlayerBullet, player.Bullet);
        for (int i = 0; i < 740; ++i)
            gm.BulletFire(muzzle, PlaneWars_BullettType::EnemyBullet, enemyBullet);
        int pb = 0, eb = 0;
        for (auto& ref : gm.BulletList) {
            bool mine = ref->name() == "PlayerBullet";
            // Player bullets low on the left and right, enemy bullets in the middle band, away from the
            // plane.
            Vector3 at = mine ? grid(pb++, 44, -3.6f, 3.6f, -7.8f, -2.6f, 25)
                              : grid(eb++, 37, -2.4f, 3.6f, -3.6f, 1.2f, 20);
            placed.push_back({ref.Get(), at});
        }
        for (int i = 0; i < 60; ++i) {
            gm.TransBoom(nullptr);
        }
        for (auto& ref : gm.BoomList)
            placed.push_back({ref.Get(), grid(static_cast<int>(&ref - gm.BoomList.data()), 10, -3.5f, 3.5f,
                                              1.6f, 2.6f, 6)});
        Reset();
    }
    void Reset() {
        for (auto& p : placed) {
            p.object->SetActive(true);
            p.object->transform()->SetPosition(p.at);
        }
    }
    size_t Active() const {
        size_t n = 0;
        for (auto& p : placed)
            n += p.object->activeSelf();
        return n;
    }
};

void Crowded(benchmark::State& state, bool drawn) {
    Game g(drawn);
    if (!g.ok()) {
        state.SkipWithError("the published PlaneWars package is missing; build the release preset first");
        return;
    }
    Crowd crowd(g);
    int frame = 0;
    size_t fewest = crowd.Active();
    for (auto _ : state) {
        g.runtime.Step(kFrame);
        if (++frame % 20 == 0) {
            state.PauseTiming();
            fewest = std::min(fewest, crowd.Active());
            crowd.Reset();
            state.ResumeTiming();
        }
    }
    state.counters["objects"] = static_cast<double>(crowd.placed.size());
    state.counters["fewest_active"] = static_cast<double>(fewest);
    state.counters["score"] = g.gm->Score;
}

void BM_PlaneWarsFrame2000(benchmark::State& state) {
    Crowded(state, false);
}
BENCHMARK(BM_PlaneWarsFrame2000)->Unit(benchmark::kMicrosecond);

void BM_PlaneWarsFrame2000Drawn(benchmark::State& state) {
    Crowded(state, true);
}
BENCHMARK(BM_PlaneWarsFrame2000Drawn)->Unit(benchmark::kMicrosecond);

// A minute of a real game on difficulty 2 (the plane cannot be hit, so the minute is whole).
void BM_PlaneWarsGameMinute(benchmark::State& state) {
    double worst = 0, total = 0;
    size_t objects = 0;
    int32_t score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto g = std::make_unique<Game>(false);
        if (!g->ok()) {
            state.SkipWithError("the published PlaneWars package is missing");
            return;
        }
        g->gm->StartGame(2);
        g->gm->planeWars->GetComponent<CircleCollider2D>()->SetEnabled(false);
        Camera* camera = Camera::main();
        state.ResumeTiming();
        for (int frame = 0; frame < 3600; ++frame) {
            // The finger under the lowest enemy in the field.
            float lowest = 1e9f, x = 0;
            for (auto* pool : {&g->gm->Enemy1List, &g->gm->Enemy2List, &g->gm->Enemy3List, &g->gm->Boss1List})
                for (auto& ref : *pool)
                    if (ref && ref->activeSelf()) {
                        Vector3 p = ref->transform()->position();
                        if (p.y < 8 && p.y < lowest) lowest = p.y, x = p.x;
                    }
            Vector3 screen = camera->WorldToScreenPoint({x, -6, 0});
            Input::FeedPointer({screen.x, screen.y}, true);
            auto start = std::chrono::steady_clock::now();
            g->runtime.Step(kFrame);
            double us =
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, us);
            total += us;
        }
        state.PauseTiming();
        objects = g->gm->BulletList.size() + g->gm->Enemy1List.size() + g->gm->Enemy2List.size() +
                  g->gm->Enemy3List.size() + g->gm->Boss1List.size() + g->gm->Boss2List.size() +
                  g->gm->BoomList.size();
        score = g->gm->Score;
        Input::Reset();
        g.reset();
        state.ResumeTiming();
    }
    state.counters["mean_frame_us"] = total / (3600.0 * static_cast<double>(state.iterations()));
    state.counters["slowest_frame_us"] = worst;
    state.counters["pooled_objects"] = static_cast<double>(objects);
    state.counters["score"] = score;
}
BENCHMARK(BM_PlaneWarsGameMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
