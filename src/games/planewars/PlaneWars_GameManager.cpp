/*
 * Runs a round of the game around one flag, IsStartGame: the spawn timers tick from scene start,
 * but CreatEnemy ignores them until StartGame sets the flag, and GameOver clears it again.
 * Enemies, bullets and explosions come from pools where an inactive object counts as free, so
 * deactivating one hands it back. StartGame passes the difficulty to the plane, which calls back
 * into BulletFire for its volleys and into TransBoom and GameOver on contact. Stored settings,
 * leaving and reloading go through the shared shell.
 */
#include "games/planewars/PlaneWars_GameManager.h"

#include <string>

#include "games/planewars/PlaneWars_Player.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioSource.h"
#include "platform/display/Screen.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/sprite/Camera.h"

using platform::GameObject;
using platform::PlayerPrefs;
using platform::Ref;

namespace {

// "{0}" of a format text replaced by the number.
std::string Format(const std::string& pattern, int32_t value) {
    std::string out = pattern;
    // Replaces the first placeholder and no later one; a pattern without it comes back unchanged.
    if (auto at = out.find("{0}"); at != std::string::npos) out.replace(at, 3, std::to_string(value));
    return out;
}

// The first pooled object that is inactive, or null when every one is in use.
GameObject* FirstInactive(const std::vector<Ref<GameObject>>& pool) {
    // Finding an object does not reserve it: it stays free for the next search until the caller
    // activates it.
    for (auto& ref : pool)
        if (ref && !ref->activeSelf()) return ref.Get();
    return nullptr;
}

}  // namespace

const TrainingSceneShell& PlaneWars_GameManager::Shell() {
    // Built on the first call and kept. The difficulty is its one key, hence index 0 in Setting
    // and StoreSetting; the start flag is static, so it outlives the manager when the scene
    // reloads.
    static const TrainingSceneShell shell({.scene = "PlaneWars",
                                           .keys = {kDifficultyKey},
                                           .startFlag = &_IsMain,
                                           .sound = TrainingSceneShell::SoundToggle::MuteWhenOn});
    return shell;
}

void PlaneWars_GameManager::BackNative() {
    Shell().Leave();
}

void PlaneWars_GameManager::LoadScene(bool isMain) {
    Shell().Reload(isMain);
}

void PlaneWars_GameManager::TogleMusic(bool toggle) {
    Shell().ApplySoundToggle(toggle);
}

void PlaneWars_GameManager::Start() {
    if (platform::Camera* camera = platform::Camera::main()) {
        // The orthographic size is half the visible height, and the aspect ratio gives the half
        // width: size 5 on a 1920 x 1080 screen makes PointRect about {8.89, 5, 17.78, 10}. A zero
        // screen height falls back to a square field.
        float s = camera->orthographicSize;
        float height = static_cast<float>(platform::Screen::height());
        float halfWidth = height > 0 ? s * static_cast<float>(platform::Screen::width()) / height : s;
        PointRect = {halfWidth, s, 2 * halfWidth, 2 * s};
    }
    // First delay, then period, in seconds: Enemy1 is due at 1, 5, 9 and so on. A round begun 20 s
    // into the scene has missed the Boss1 tick at 15 and gets the one at 45.
    InvokeRepeating("CreatEnemy1", 1, 4, [this] { CreatEnemy1(); });
    InvokeRepeating("CreatEnemy2", 2, 8, [this] { CreatEnemy2(); });
    InvokeRepeating("CreatEnemy3", 3, 15, [this] { CreatEnemy3(); });
    InvokeRepeating("CreatBoss1", 15, 30, [this] { CreatBoss1(); });
    InvokeRepeating("CreatBoss2", 60, 90, [this] { CreatBoss2(); });
    if (Shell().StartsAtOnce()) StartGame(Shell().Setting(0));
}

void PlaneWars_GameManager::StartGame(int32_t diff) {
    // Stored first, so that a later start without the panel can read the same difficulty back.
    Shell().StoreSetting(0, diff);
    if (Panel_Main) Panel_Main->SetActive(false);
    if (Panel_Game) Panel_Game->SetActive(true);
    IsStartGame = true;
    if (planeWars) planeWars->StartInit(diff);
}

void PlaneWars_GameManager::GameOver() {
    IsStartGame = false;
    if (Panel_End) Panel_End->SetActive(true);
    if (TextOverScore) TextOverScore->text = Format("本场得分：{0}", Score);
    // The record is updated before it is read back for display: with 50 stored and a score of 70,
    // both texts show 70. An equal score writes nothing.
    if (PlayerPrefs::GetInt(kBestKey, 0) < Score) PlayerPrefs::SetInt(kBestKey, Score);
    if (TextOverBest) TextOverBest->text = Format("历史最佳：{0}", PlayerPrefs::GetInt(kBestKey, 0));
    if (!LoseCliplist.empty()) {
        // The upper bound is exclusive, so the index stays inside the list.
        auto& clip = LoseCliplist[static_cast<size_t>(
            platform::Application::RandomRange(0, static_cast<int>(LoseCliplist.size())))];
        if (clip) platform::AudioSource::PlayClipAtPoint(clip, transform()->position());
    }
}

void PlaneWars_GameManager::AddScore(int32_t score) {
    Score += score;
    if (TextScore) TextScore->text = std::to_string(Score);
}

// Each kind pairs its prefab with its own pool, so a reused object is of the right kind without a
// check.
void PlaneWars_GameManager::CreatEnemy1() {
    CreatEnemy(Enemy1, Enemy1List);
}
void PlaneWars_GameManager::CreatEnemy2() {
    CreatEnemy(Enemy2, Enemy2List);
}
void PlaneWars_GameManager::CreatEnemy3() {
    CreatEnemy(Enemy3, Enemy3List);
}
void PlaneWars_GameManager::CreatBoss1() {
    CreatEnemy(Boss1, Boss1List);
}
void PlaneWars_GameManager::CreatBoss2() {
    CreatEnemy(Boss2, Boss2List);
}

void PlaneWars_GameManager::CreatEnemy(const Ref<GameObject>& Enemy,
                                       std::vector<Ref<GameObject>>& EnemyList) {
    // Ticks outside a round are dropped, not saved up for the next one.
    if (!IsStartGame) return;
    if (GameObject* pooled = FirstInactive(EnemyList)) {
        pooled->SetActive(true);
        return;
    }
    if (!Enemy) return;
    GameObject* copy = platform::Instantiate(Enemy.Get(), PerfabManager.Get());
    if (!copy) return;
    copy->SetActive(true);
    EnemyList.emplace_back(copy);
}

void PlaneWars_GameManager::BulletFire(platform::Transform* BulletPoint, PlaneWars_BullettType type,
                                       const Ref<GameObject>& Bullet) {
    if (!BulletPoint) return;
    // All bullet kinds share BulletList, and the object's name tells them apart. A new copy must
    // therefore get this name below, or it would not be matched for reuse and the pool would grow
    // with each shot.
    std::string name = BullettTypeName(type);
    for (auto& ref : BulletList)
        if (ref && !ref->activeSelf() && ref->name() == name) {
            // Moved before it is switched on, so it does not become active at the place where its
            // last flight ended.
            ref->transform()->SetPosition(BulletPoint->position());
            ref->SetActive(true);
            return;
        }
    if (!Bullet) return;
    GameObject* copy = platform::Instantiate(Bullet.Get(), PerfabManager.Get());
    if (!copy) return;
    copy->SetName(std::move(name));
    copy->transform()->SetPosition(BulletPoint->position());
    copy->SetActive(true);
    BulletList.emplace_back(copy);
}

void PlaneWars_GameManager::TransBoom(platform::Transform* trans) {
    GameObject* boom = FirstInactive(BoomList);
    if (!boom) {
        if (!Boom) return;
        boom = platform::Instantiate(Boom.Get(), PerfabManager.Get());
        if (!boom) return;
        BoomList.emplace_back(boom);
    }
    // The position is taken by value now, so the coroutine does not depend on the transform later.
    // Without a transform the explosion stays where it is.
    platform::Vector3 at = trans ? trans->position() : boom->transform()->position();
    StartCoroutine(BoomSequence(Ref<GameObject>(boom), at), "PlaneWars_GameManager.TransBoom");
}

platform::Coroutine PlaneWars_GameManager::BoomSequence(Ref<GameObject> boom, platform::Vector3 at) {
    if (!boom) co_return;
    boom->SetActive(true);
    boom->transform()->SetPosition(at);
    if (BoomClip) platform::AudioSource::PlayClipAtPoint(BoomClip, at);
    // A named awaitable: g++ 12 destroys a temporary one in a co_await expression twice.
    platform::WaitForSeconds shown{1.2};
    co_await shown;
    // Tested again because the object may have been destroyed during the wait; switching it off
    // returns it to BoomList.
    if (boom) boom->SetActive(false);
}

TERVANE_COMPONENT(PlaneWars_GameManager);
