#pragma once
// The Plane Wars scene's controller: the play field from the camera, the five spawn timers that run from
// scene start, the pools of enemies, bullets and explosions (taken or grown, never shrunk or destroyed
// while the scene lives), the score, game over with the stored best, and the training-scene shell.
#include <cstdint>
#include <memory>
#include <vector>

#include "games/planewars/PlaneWars_BullettType.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Rect.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"
#include "training/TrainingSceneShell.h"

class PlaneWars_Player;

class PlaneWars_GameManager : public platform::Component {
  public:
    // True until a reload with false: the start panel waits for the player.
    static inline bool _IsMain = true;

    static constexpr const char* kDifficultyKey = "PlaneWarsDifficultyDropdown";
    static constexpr const char* kBestKey = "PlaneWarsOverBest";

    // x, y: half the visible width and height in world units; width, height: the whole of them. The field
    // is centred on the world origin.
    platform::Rect PointRect;
    float BulletFlySpeed = 1;
    bool IsStartGame = false;
    int32_t Score = 0;

    platform::Ref<PlaneWars_Player> planeWars;
    platform::Ref<platform::GameObject> Panel_Main;
    platform::Ref<platform::GameObject> Panel_Game;
    platform::Ref<platform::GameObject> Panel_End;
    std::shared_ptr<platform::AudioClip> BoomClip;
    std::vector<std::shared_ptr<platform::AudioClip>> LoseCliplist;
    platform::Ref<platform::Text> TextScore;
    platform::Ref<platform::Text> TextOverScore;
    platform::Ref<platform::Text> TextOverBest;
    platform::Ref<platform::GameObject> PerfabManager;

    platform::Ref<platform::GameObject> Enemy1, Enemy2, Enemy3, Boss1, Boss2;
    std::vector<platform::Ref<platform::GameObject>> Enemy1List, Enemy2List, Enemy3List, Boss1List, Boss2List;
    platform::Ref<platform::GameObject> Boom;
    std::vector<platform::Ref<platform::GameObject>> BoomList;
    std::vector<platform::Ref<platform::GameObject>> BulletList;

    // The shell's operations, under this game's handler names.
    void BackNative();
    void LoadScene(bool isMain);
    void TogleMusic(bool toggle);

    void StartGame(int32_t diff);
    void GameOver();
    void AddScore(int32_t score);

    void CreatEnemy1();
    void CreatEnemy2();
    void CreatEnemy3();
    void CreatBoss1();
    void CreatBoss2();
    void CreatEnemy(const platform::Ref<platform::GameObject>& Enemy,
                    std::vector<platform::Ref<platform::GameObject>>& EnemyList);
    void TransBoom(platform::Transform* trans);
    void BulletFire(platform::Transform* BulletPoint, PlaneWars_BullettType type,
                    const platform::Ref<platform::GameObject>& Bullet);

    static const TrainingSceneShell& Shell();

    template <class V>
    void Reflect(V& v) {
        v("BulletFlySpeed", BulletFlySpeed);
        v("IsStartGame", IsStartGame);
        v("Score", Score);
        v("planeWars", planeWars);
        v("Panel_Main", Panel_Main);
        v("Panel_Game", Panel_Game);
        v("Panel_End", Panel_End);
        v("BoomClip", BoomClip);
        v("LoseCliplist", LoseCliplist);
        v("TextScore", TextScore);
        v("TextOverScore", TextOverScore);
        v("TextOverBest", TextOverBest);
        v("PerfabManager", PerfabManager);
        v("Enemy1", Enemy1);
        v("Enemy2", Enemy2);
        v("Enemy3", Enemy3);
        v("Boss1", Boss1);
        v("Boss2", Boss2);
        v("Enemy1List", Enemy1List);
        v("Enemy2List", Enemy2List);
        v("Enemy3List", Enemy3List);
        v("Boss1List", Boss1List);
        v("Boss2List", Boss2List);
        v("Boom", Boom);
        v("BoomList", BoomList);
        v("BulletList", BulletList);
    }
    static void Handlers(platform::HandlerTable<PlaneWars_GameManager>& h) {
        h.Add("BackNative", &PlaneWars_GameManager::BackNative);
        h.Add("LoadScene", &PlaneWars_GameManager::LoadScene);
        h.Add("TogleMusic", &PlaneWars_GameManager::TogleMusic);
        h.Add("StartGame", &PlaneWars_GameManager::StartGame);
        h.Add("GameOver", &PlaneWars_GameManager::GameOver);
        h.Add("AddScore", &PlaneWars_GameManager::AddScore);
        h.Add("CreatEnemy1", &PlaneWars_GameManager::CreatEnemy1);
        h.Add("CreatEnemy2", &PlaneWars_GameManager::CreatEnemy2);
        h.Add("CreatEnemy3", &PlaneWars_GameManager::CreatEnemy3);
        h.Add("CreatBoss1", &PlaneWars_GameManager::CreatBoss1);
        h.Add("CreatBoss2", &PlaneWars_GameManager::CreatBoss2);
    }

  protected:
    void Start() override;

  private:
    platform::Coroutine BoomSequence(platform::Ref<platform::GameObject> boom, platform::Vector3 at);
};
