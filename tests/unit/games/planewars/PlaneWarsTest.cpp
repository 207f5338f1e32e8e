// Plane Wars as published: the scene loads from its package's archive and is played by stepping the frame
// loop, pressing its buttons and touching objects to one another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Navigation.h"
#include "games/planewars/PlaneWars_Enemy.h"
#include "games/planewars/PlaneWars_GameManager.h"
#include "games/planewars/PlaneWars_Layers.h"
#include "games/planewars/PlaneWars_Player.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/sprite/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// Plays a game through its published scene with no window or clock of its own: time passes by
// stepping frames of a sixtieth of a second. Load brings in the scene, lets its components start
// and finds the manager, whose pools, spawn methods and score the tests then use directly.
// Contacts are either handed to OnTriggerEnter2D, to try one rule alone, or left to the frame
// loop. Preferences, the start flag, the navigator, the pointer and the volume outlive a scene, so
// the fixture resets them around the tests.
constexpr float kFrame = 1.0f / 60;

class PlaneWarsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drops whatever an earlier test stored, so that a missing key is really missing.
        PlayerPrefs::SetStore(nullptr);
        PlaneWars_GameManager::_IsMain = true;
        Application::SeedRandom(7);
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
    }
    void TearDown() override {
        // The navigator set above captures this fixture, so it has to go before the fixture does.
        Navigation::SetNavigator({});
        PlaneWars_GameManager::_IsMain = true;
        PlayerPrefs::SetStore(nullptr);
        Input::Reset();
        AudioListener::SetVolume(1);
    }

    // May be called again within a test: the scene is loaded in Single mode and gm is looked up
    // anew. Pointers taken from the scene before, such as an enemy or a bullet, must not be used
    // afterwards.
    void Load() {
        ASSERT_NE(scene.Load(rt, "PlaneWars"), nullptr);
        rt.Step(kFrame);  // starts its components
        gm = FindObjectOfType<PlaneWars_GameManager>();
        ASSERT_NE(gm, nullptr);
    }
    void Steps(double seconds) {
        // Adding 0.5 rounds to the nearest whole frame, so 1.1 s is 66 frames even if the float
        // division falls just short of that.
        for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5); i < n; ++i)
            rt.Step(kFrame);
    }
    void Press(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        ASSERT_NE(o, nullptr) << path;
        // A button on a hidden panel can't be reached by a player, so pressing it counts as a
        // failure.
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        o->GetComponent<Button>()->Press();
    }
    bool Shown(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        // A path that leads to no object counts as not shown, so a check for false doesn't prove
        // that the object exists.
        return o && o->activeInHierarchy();
    }
    static size_t Active(const std::vector<Ref<GameObject>>& pool) {
        size_t n = 0;
        // Empty entries are skipped, and an object counts by its own flag, whatever its parents'
        // state.
        for (auto& o : pool)
            n += o && o->activeSelf();
        return n;
    }
    PlaneWars_Player* player() { return gm->planeWars.Get(); }
    std::string Text(const std::string& path) {
        return rt.scenes().FindByPath(path)->GetComponent<platform::Text>()->text;
    }
    // A fresh player bullet from the pool, as if fired.
    GameObject* PlayerBullet() {
        gm->BulletFire(player()->BulletPoint1.Get(), PlaneWars_BullettType::PlayerBullet, player()->Bullet);
        // The new bullet need not be the last in the list, since firing may take a spent copy from
        // anywhere in the pool. The name keeps the enemies' bullets out.
        for (auto it = gm->BulletList.rbegin(); it != gm->BulletList.rend(); ++it)
            if (*it && (*it)->activeSelf() && (*it)->name() == "PlayerBullet") return it->Get();
        return nullptr;
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    gamestest::PublishedScene scene;
    PlaneWars_GameManager* gm = nullptr;
    std::vector<std::string> moves;
};

TEST_F(PlaneWarsTest, TheStartPanelWaitsOnFirstEntryEvenWithAStoredDifficulty) {
    // Stored before loading, so that the scene finds it when its components start.
    PlayerPrefs::SetInt("PlaneWarsDifficultyDropdown", 2);
    Load();
    EXPECT_TRUE(Shown("Canvas/Panel_Main"));
    EXPECT_FALSE(Shown("Canvas/Panel_Game"));
    EXPECT_FALSE(gm->IsStartGame);
    // The field from the camera: 8 units above and below, as wide as the screen's aspect.
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    // PointRect.x and y hold the distance from the centre to the right and top edges, while width
    // and height are the full spans. On a 9:16 screen a half height of 8 gives 8 * 9 / 16 = 4.5
    // for x and 9 for the width.
    float halfWidth = camera->orthographicSize * Screen::width() / static_cast<float>(Screen::height());
    EXPECT_FLOAT_EQ(gm->PointRect.x, halfWidth);
    EXPECT_FLOAT_EQ(gm->PointRect.y, camera->orthographicSize);
    EXPECT_FLOAT_EQ(gm->PointRect.width, 2 * halfWidth);
    EXPECT_FLOAT_EQ(gm->PointRect.height, 2 * camera->orthographicSize);
    // The timers tick on the start panel but make nothing.
    Steps(20);
    EXPECT_TRUE(gm->Enemy1List.empty());
    EXPECT_EQ(Text("Canvas/Panel_Main/ButtonEasy/Label"), "简单");
    EXPECT_EQ(Text("Canvas/Panel_Main/ButtonNormal/Label"), "普通");
    EXPECT_EQ(Text("Canvas/Panel_Main/ButtonHard/Label"), "困难");
}

TEST_F(PlaneWarsTest, StartingStoresTheDifficultyAndDressesThePlaneInPureRedAndBlue) {
    Load();
    Press("Canvas/Panel_Main/ButtonNormal");
    // The default of -1 tells a missing value from difficulty 0.
    EXPECT_EQ(PlayerPrefs::GetInt("PlaneWarsDifficultyDropdown", -1), 1);
    EXPECT_FALSE(Shown("Canvas/Panel_Main"));
    EXPECT_TRUE(Shown("Canvas/Panel_Game"));
    EXPECT_TRUE(gm->IsStartGame);
    EXPECT_EQ(player()->difficulty(), 1);
    SpriteRenderer* l = player()->LSpriteRenderer.Get();
    SpriteRenderer* r = player()->RSpriteRenderer.Get();
    // Which half gets which colour is left to chance, so both ways round are accepted, but two
    // halves of one colour are not.
    EXPECT_TRUE((l->color == PlaneWars_Layers::kRed && r->color == PlaneWars_Layers::kBlue) ||
                (l->color == PlaneWars_Layers::kBlue && r->color == PlaneWars_Layers::kRed));
    EXPECT_EQ(l->sprite, player()->RSprites[1]);
    EXPECT_EQ(r->sprite, player()->RSprites[1]);
    EXPECT_NE(player()->BgSpriteRenderer->sprite, nullptr);

    // The first enemy comes on the timer's next tick and gets red and blue layers too.
    Steps(1.1);
    ASSERT_EQ(gm->Enemy1List.size(), 1u);
    // The enemy is in the pool from the tick on; the further frames let its set-up run before its
    // layers are read.
    Steps(0.1);
    GameObject* enemy = gm->Enemy1List[0].Get();
    auto* el = enemy->Find("Enemy1")->GetComponent<SpriteRenderer>();
    auto* er = enemy->Find("Enemy2")->GetComponent<SpriteRenderer>();
    EXPECT_TRUE((el->color == PlaneWars_Layers::kRed && er->color == PlaneWars_Layers::kBlue) ||
                (el->color == PlaneWars_Layers::kBlue && er->color == PlaneWars_Layers::kRed));
    EXPECT_NE(el->sprite, nullptr);
    EXPECT_EQ(el->sprite, er->sprite);
}

// An Enemy_1 whose template has Bloom 2, played on difficulty 2: 2 hits in the object's first flight, 6 in
// every later one; a player bullet is spent whether or not the enemy survives it.
TEST_F(PlaneWarsTest, HitPointsPerFlightByDifficultyAndTheBulletIsAlwaysSpent) {
    struct Case {
        int difficulty;
        int first, later;
    };
    // The later flights have Bloom times difficulty + 1, here 2 * 1, 2 * 2 and 2 * 3, while the
    // first has the template's 2 on each difficulty.
    for (Case c : {Case{0, 2, 2}, Case{1, 2, 4}, Case{2, 2, 6}}) {
        SCOPED_TRACE(c.difficulty);
        Load();
        // Set on the template before the game starts, so the enemy made from it below begins with
        // 2.
        gm->Enemy1->GetComponent<PlaneWars_Enemy>()->Bloom = 2;
        gm->StartGame(c.difficulty);
        gm->CreatEnemy1();
        ASSERT_EQ(gm->Enemy1List.size(), 1u);
        rt.Step(kFrame);  // its set-up, before it first moves
        auto* enemy = gm->Enemy1List[0]->GetComponent<PlaneWars_Enemy>();
        for (int flight = 0; flight < 2; ++flight) {
            int needed = flight == 0 ? c.first : c.later;
            enemy->transform()->SetPosition({0, 4, 0});  // on the screen
            EXPECT_EQ(enemy->bloom(), needed);
            for (int hit = 1; hit <= needed; ++hit) {
                // Each hit needs a bullet of its own, as the one before is already spent. No frame
                // is stepped in this loop, so neither the enemy nor the bullet moves between hits.
                GameObject* bullet = PlayerBullet();
                ASSERT_NE(bullet, nullptr);
                enemy->OnTriggerEnter2D(bullet);
                EXPECT_FALSE(bullet->activeSelf()) << "hit " << hit;
                EXPECT_EQ(enemy->gameObject()->activeSelf(), hit < needed) << "hit " << hit;
            }
            // The enemy has just been shot down and is inactive, so the pool hands out the same
            // object instead of making a second one.
            gm->CreatEnemy1();  // the same object's next flight
            EXPECT_EQ(gm->Enemy1List.size(), 1u);
        }
        // Two flights were shot down, and each pays the enemy's score once, however many hits it
        // took.
        EXPECT_EQ(gm->Score, 2 * enemy->Score);
    }
}

TEST_F(PlaneWarsTest, OnlyPlayerBulletsHurtEnemiesAndOnlyOnTheScreen) {
    Load();
    gm->StartGame(0);
    gm->CreatEnemy3();
    rt.Step(kFrame);
    auto* enemy = gm->Enemy3List[0]->GetComponent<PlaneWars_Enemy>();
    int before = enemy->bloom();
    // Above the top edge the player's bullets pass.
    GameObject* early = PlayerBullet();
    enemy->OnTriggerEnter2D(early);
    EXPECT_EQ(enemy->bloom(), before);
    EXPECT_TRUE(early->activeSelf());
    enemy->transform()->SetPosition({0, gm->PointRect.y - 0.5f, 0});
    enemy->OnTriggerEnter2D(early);
    EXPECT_EQ(enemy->bloom(), before - 1);
    EXPECT_FALSE(early->activeSelf());
    before = enemy->bloom();
    gm->BulletFire(enemy->BulletPoint.Get(), PlaneWars_BullettType::EnemyBullet, enemy->Bullet);
    // The spent bullet in the pool is a player's and isn't taken for an enemy's shot, so the new
    // copy stands at the end of the list.
    GameObject* enemyBullet = gm->BulletList.back().Get();
    enemy->OnTriggerEnter2D(enemyBullet);
    // Touching the plane costs the enemy nothing here, because ramming is handled on the player's
    // side.
    enemy->OnTriggerEnter2D(player()->gameObject());
    EXPECT_EQ(enemy->bloom(), before);
    EXPECT_TRUE(enemyBullet->activeSelf());
    EXPECT_TRUE(enemy->gameObject()->activeSelf());
}

TEST_F(PlaneWarsTest, RammingEndsTheGameBothExplodeAndTheScoreIsUnchanged) {
    for (bool boss : {false, true}) {
        SCOPED_TRACE(boss ? "boss" : "enemy");
        Load();
        gm->StartGame(0);
        // A score other than zero shows both a ram that adds points and one that clears them.
        gm->AddScore(7);
        boss ? gm->CreatBoss1() : gm->CreatEnemy2();
        rt.Step(kFrame);
        GameObject* enemy = (boss ? gm->Boss1List : gm->Enemy2List)[0].Get();
        // The one call on the player's side has to deal with both: it puts out the plane and the
        // enemy and sets off an explosion for each.
        player()->OnTriggerEnter2D(enemy);
        EXPECT_FALSE(gm->IsStartGame);
        EXPECT_FALSE(enemy->activeSelf());
        EXPECT_FALSE(player()->gameObject()->activeSelf());
        EXPECT_EQ(gm->Score, 7);
        ASSERT_EQ(gm->BoomList.size(), 2u);
        EXPECT_EQ(Active(gm->BoomList), 2u);
        EXPECT_TRUE(Shown("Canvas/Panel_End"));
        EXPECT_EQ(Text("Canvas/Panel_End/TextOverScore"), "本场得分：7");
        // The explosions go out after 1.2 s and wait in their pool.
        Steps(1.1);
        EXPECT_EQ(Active(gm->BoomList), 2u);
        // Brings the time since the crash to 1.3 s, just past the explosions' 1.2 s; the check
        // before stood at 1.1 s.
        Steps(0.2);
        EXPECT_EQ(Active(gm->BoomList), 0u);
    }
}

TEST_F(PlaneWarsTest, TheBestScoreIsReplacedOnlyByAHigherOneAndShownAfterTheUpdate) {
    struct Case {
        int stored, score, best;
    };
    // A stored value of -1 stands for no stored best at all. The cases cover a tie, a lower score,
    // a higher one and a first game that ends with 0.
    for (Case c : {Case{0, 0, 0}, Case{12, 12, 12}, Case{12, 5, 12}, Case{12, 13, 13}, Case{-1, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.stored) + " vs " + std::to_string(c.score));
        // The cases share one test, so the best score of the case before has to be dropped here.
        PlayerPrefs::SetStore(nullptr);
        if (c.stored >= 0) PlayerPrefs::SetInt("PlaneWarsOverBest", c.stored);
        Load();
        gm->StartGame(0);
        gm->AddScore(c.score);
        EXPECT_EQ(Text("Canvas/Panel_Game/TextScore"), std::to_string(c.score));
        gm->GameOver();
        EXPECT_EQ(PlayerPrefs::GetInt("PlaneWarsOverBest", 0), c.best);
        // A score of 0 doesn't beat a missing best, which reads as 0, so no key is written for it.
        EXPECT_EQ(PlayerPrefs::HasKey("PlaneWarsOverBest"), c.stored >= 0 || c.score > 0);
        EXPECT_EQ(Text("Canvas/Panel_End/TextOverScore"), "本场得分：" + std::to_string(c.score));
        // With 12 stored and 13 scored the panel must read 13, which it does only if the new best
        // is stored before the text is made.
        EXPECT_EQ(Text("Canvas/Panel_End/TextOverBest"), "历史最佳：" + std::to_string(c.best));
    }
}

// The timers are phased from scene start: a game started 20 s in sees its first Boss_1 at 45 s (the tick at
// 15 s passed while no game ran) and its first Boss_2 at 60 s.
TEST_F(PlaneWarsTest, SpawnTimersArePhasedFromSceneStart) {
    Load();
    // Load has already used up some frames, so the times below are counted from this moment and
    // not from zero.
    double loaded = rt.time().time;
    Steps(20);
    gm->StartGame(0);
    // The plane stays out of the way, so the game runs on.
    player()->gameObject()->SetActive(false);
    // Steps up to t seconds after loading. The distance is worked out from the current time on
    // each call, so rounding to whole frames doesn't add up over the calls.
    auto at = [&](double t) { Steps(loaded + t - rt.time().time); };
    // The checks stand a tenth of a second either side of a tick. Were the timers started with the
    // game, at 20 s, the bosses would come at other times.
    at(44.9);
    EXPECT_TRUE(gm->Boss1List.empty());
    EXPECT_FALSE(gm->Enemy1List.empty()) << "ordinary enemies came on their own ticks";
    at(45.1);
    EXPECT_EQ(gm->Boss1List.size(), 1u);
    at(59.9);
    EXPECT_TRUE(gm->Boss2List.empty());
    at(60.1);
    EXPECT_EQ(gm->Boss2List.size(), 1u);
    EXPECT_TRUE(gm->IsStartGame);
}

TEST_F(PlaneWarsTest, ThePlaneFollowsTheHeldPointerSidewaysAndVolleysGoOnWhenItIsLifted) {
    Load();
    gm->StartGame(2);
    Camera* camera = Camera::main();
    Transform* plane = player()->transform();
    Vector3 start = plane->position();
    // The pointer is given in screen pixels, so the wanted place in the field is converted through
    // the camera first.
    Vector3 target = camera->WorldToScreenPoint({2.5f, 0, 0});
    Input::FeedPointer({target.x, target.y}, true);
    Steps(1);
    Vector3 followed = plane->position();
    EXPECT_NEAR(followed.x, 2.5f, 0.05f);
    EXPECT_FLOAT_EQ(followed.y, start.y) << "the plane moves only sideways";
    // Three muzzles a volley on difficulty 2.
    size_t firedHeld = gm->BulletList.size();
    // Nine bullets are three volleys of three in the one second held; a remainder would mean a
    // volley with a muzzle missing.
    EXPECT_GE(firedHeld, 9u);
    EXPECT_EQ(firedHeld % 3, 0u);

    // Lifted 300 pixels to the side, so a plane that still followed the pointer would visibly
    // move.
    Input::FeedPointer({target.x - 300, target.y}, false);
    // Active bullets are counted because the list doesn't grow when a volley reuses spent copies.
    size_t activeBefore = Active(gm->BulletList);
    Steps(0.35);
    EXPECT_FLOAT_EQ(plane->position().x, followed.x) << "stays where it is";
    EXPECT_GT(Active(gm->BulletList), activeBefore) << "volleys go on while the finger is lifted";
}

TEST_F(PlaneWarsTest, PoolsGrowOnlyWhenEveryCopyIsActive) {
    Load();
    gm->StartGame(0);
    gm->CreatEnemy1();
    gm->CreatEnemy1();
    ASSERT_EQ(gm->Enemy1List.size(), 2u);
    // The first copy is freed rather than the last, so the pool has to look through its list to
    // find it.
    gm->Enemy1List[0]->SetActive(false);
    gm->CreatEnemy1();
    EXPECT_EQ(gm->Enemy1List.size(), 2u) << "the inactive copy is taken";
    EXPECT_EQ(Active(gm->Enemy1List), 2u);
    gm->CreatEnemy1();
    EXPECT_EQ(gm->Enemy1List.size(), 3u);

    // Bullets are matched by their kind's name only.
    Transform* muzzle = player()->BulletPoint1.Get();
    // Made from Enemy2's bullet, while the later shot of the same kind passes Enemy3's. That shot
    // still takes this copy, since the kind decides and not the template.
    gm->BulletFire(muzzle, PlaneWars_BullettType::EnemyBullet,
                   gm->Enemy2->GetComponent<PlaneWars_Enemy>()->Bullet);
    GameObject* enemyBullet = gm->BulletList.back().Get();
    EXPECT_EQ(enemyBullet->name(), "EnemyBullet");
    enemyBullet->SetActive(false);
    gm->BulletFire(muzzle, PlaneWars_BullettType::PlayerBullet, player()->Bullet);
    EXPECT_EQ(gm->BulletList.size(), 2u) << "a spent enemy bullet is no player bullet";
    gm->BulletFire(muzzle, PlaneWars_BullettType::EnemyBullet,
                   gm->Enemy3->GetComponent<PlaneWars_Enemy>()->Bullet);
    EXPECT_EQ(gm->BulletList.size(), 2u);
    EXPECT_TRUE(enemyBullet->activeSelf());
    // Nothing is created while no game runs.
    gm->GameOver();
    gm->CreatEnemy2();
    EXPECT_TRUE(gm->Enemy2List.empty());
}

TEST_F(PlaneWarsTest, EnemiesFlyDownAndLeaveBossesSweepAndStay) {
    Load();
    gm->StartGame(0);
    gm->CreatEnemy1();
    gm->CreatBoss1();
    rt.Step(kFrame);
    GameObject* enemy = gm->Enemy1List[0].Get();
    GameObject* boss = gm->Boss1List[0].Get();
    auto* e = enemy->GetComponent<PlaneWars_Enemy>();
    // It enters from out of sight, at least its own Height above the top edge, whereas the boss
    // starts inside the field at 2.
    EXPECT_GE(enemy->transform()->position().y, gm->PointRect.y + e->Height);
    EXPECT_FLOAT_EQ(boss->transform()->position().y, 2);
    // Both start beyond any real position, so the first frame replaces them.
    float minX = 1e9f, maxX = -1e9f;
    bool fired = false;
    // At most 30 s of play, so an enemy that never leaves fails the check below instead of hanging
    // the test.
    for (int i = 0; i < 60 * 30 && enemy->activeSelf(); ++i) {
        rt.Step(kFrame);
        minX = std::min(minX, boss->transform()->position().x);
        maxX = std::max(maxX, boss->transform()->position().x);
        // Spent bullets stay in the list under their name, so a shot is noticed even after it has
        // left the field.
        for (auto& b : gm->BulletList)
            fired |= b && b->name() == "BossBullet";
    }
    EXPECT_FALSE(enemy->activeSelf()) << "left at the bottom";
    EXPECT_LT(enemy->transform()->position().y, -gm->PointRect.y);
    EXPECT_TRUE(boss->activeSelf());
    // The boss must come within 0.1 of both edges: with a half width of 4.5 it has to pass -4.4
    // and 4.4.
    EXPECT_LT(minX, -gm->PointRect.x + 0.1f);
    EXPECT_GT(maxX, gm->PointRect.x - 0.1f);
    EXPECT_TRUE(fired);
}

TEST_F(PlaneWarsTest, BulletsFlyOnAfterGameOverAndLeaveTheField) {
    Load();
    gm->StartGame(0);
    GameObject* bullet = PlayerBullet();
    gm->GameOver();
    float y = bullet->transform()->position().y;
    rt.Step(kFrame);
    // One frame moves the bullet by a sixtieth of its speed per second, so a speed of 12 would
    // give 0.2.
    EXPECT_NEAR(bullet->transform()->position().y, y + gm->BulletFlySpeed * kFrame, 1e-4);
    Steps(4);
    EXPECT_FALSE(bullet->activeSelf());
}

TEST_F(PlaneWarsTest, TheScoreIsFinalAtGameOver) {
    Load();
    gm->StartGame(0);
    gm->CreatEnemy1();
    rt.Step(kFrame);
    auto* enemy = gm->Enemy1List[0]->GetComponent<PlaneWars_Enemy>();
    // In the middle of the screen a hit would normally count, so the end of the game is the one
    // reason left for it not to.
    enemy->transform()->SetPosition({0, 0, 0});
    // Fired while the game still runs, so it is a live bullet that meets the enemy after the end.
    GameObject* bullet = PlayerBullet();
    gm->AddScore(3);
    gm->GameOver();
    enemy->OnTriggerEnter2D(bullet);
    EXPECT_EQ(gm->Score, 3);
    EXPECT_EQ(Text("Canvas/Panel_Game/TextScore"), "3");
    EXPECT_EQ(Text("Canvas/Panel_End/TextOverScore"), "本场得分：3");
    EXPECT_TRUE(enemy->gameObject()->activeSelf());
    EXPECT_TRUE(bullet->activeSelf()) << "the bullet flies on past the frozen enemy";
}

// The start flag across a reload with false and a trip home and back: the game starts at once with the
// stored difficulty each time, until a reload with true.
TEST_F(PlaneWarsTest, AReloadWithFalseSkipsTheStartPanelAlsoAfterATripHome) {
    Load();
    Press("Canvas/Panel_Main/ButtonHard");
    // Ending the game brings up the end panel; Press refuses a button that isn't shown.
    gm->GameOver();
    Press("Canvas/Panel_End/ButtonAgain");
    EXPECT_FALSE(PlaneWars_GameManager::_IsMain);
    // The reload itself asks the package system, which this test has not set up; load it the same way.
    Load();
    EXPECT_TRUE(gm->IsStartGame);
    EXPECT_FALSE(Shown("Canvas/Panel_Main"));
    EXPECT_EQ(player()->difficulty(), 2);

    // Clears the moves and the log so that the checks below see just what BackNative adds, not
    // what the reload button left behind.
    moves.clear();
    Log::TakeRecent();
    gm->BackNative();
    ASSERT_EQ(moves, std::vector<std::string>{"HomePage"});
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Warning && line.text == "本次训练结束";
    EXPECT_TRUE(logged);
    Load();
    EXPECT_TRUE(gm->IsStartGame) << "the flag is still false";
    EXPECT_EQ(player()->difficulty(), 2);

    // Sets the flag back to true; the Load after it then stops at the start panel again.
    gm->LoadScene(true);
    Load();
    EXPECT_FALSE(gm->IsStartGame);
    EXPECT_TRUE(Shown("Canvas/Panel_Main"));
}

// Through the frame loop's trigger step: the plane's own volleys start inside it and never touch it, an
// enemy bullet lying on an enemy touches nothing, a volley shoots an enemy down, an enemy bullet ends the
// game.
TEST_F(PlaneWarsTest, ContactsFollowTheLayerMatrix) {
    Load();
    gm->StartGame(2);
    // The bullets start overlapping the plane, so a contact between the two would already have
    // ended the game by now.
    Steps(0.7);  // two volleys of three, all from inside the plane
    EXPECT_TRUE(gm->IsStartGame);
    EXPECT_TRUE(player()->gameObject()->activeSelf());

    gm->CreatEnemy2();
    rt.Step(kFrame);
    GameObject* enemy = gm->Enemy2List[0].Get();
    auto* e = enemy->GetComponent<PlaneWars_Enemy>();
    e->IsFire = false;
    // Off to the side of the plane's column, so its volleys don't reach the enemy while this pair
    // is checked.
    enemy->transform()->SetPosition({3, 5, 0});
    gm->BulletFire(enemy->transform(), PlaneWars_BullettType::EnemyBullet, e->Bullet);
    GameObject* enemyBullet = gm->BulletList.back().Get();
    rt.Step(kFrame);
    EXPECT_TRUE(enemyBullet->activeSelf());
    // On difficulty 2 Bloom has already been tripled for the later flights, so a third of it is
    // the template's value: 2 becomes 6, and 6 / 3 is 2 again.
    EXPECT_EQ(e->bloom(), e->Bloom / 3) << "its first flight has the template's hit points";
    // Taken out before the enemy moves above the plane, so it can't fly on and end the game.
    enemyBullet->SetActive(false);

    // Straight above the plane, it meets the next volleys.
    Vector3 plane = player()->transform()->position();
    enemy->transform()->SetPosition({plane.x, plane.y + 4, 0});
    // Standing still, the enemy is hit by the volleys and neither leaves the field nor rams the
    // plane.
    e->Speed = 0;
    // Two seconds at most. The contacts come from the frame loop here, with no direct call to a
    // trigger method.
    for (int i = 0; i < 120 && enemy->activeSelf(); ++i)
        rt.Step(kFrame);
    EXPECT_FALSE(enemy->activeSelf());
    EXPECT_EQ(gm->Score, e->Score);
    EXPECT_EQ(Text("Canvas/Panel_Game/TextScore"), std::to_string(e->Score));
    EXPECT_EQ(Active(gm->BoomList), 1u);

    // Fired from the plane's own position, so the two overlap at once and a single frame is enough
    // for the contact.
    gm->BulletFire(player()->transform(), PlaneWars_BullettType::BossBullet,
                   gm->Boss1->GetComponent<PlaneWars_Enemy>()->Bullet);
    rt.Step(kFrame);
    EXPECT_FALSE(gm->IsStartGame);
    EXPECT_FALSE(player()->gameObject()->activeSelf());
    EXPECT_TRUE(Shown("Canvas/Panel_End"));
}

TEST_F(PlaneWarsTest, TheMuteToggleSetsTheGlobalVolume) {
    Load();
    auto* toggle = rt.scenes().FindByPath("Canvas/Panel_Main/ToggleMute")->GetComponent<Toggle>();
    toggle->SetIsOn(true);
    // The volume is global and not part of the scene, which is why TearDown sets it back to 1 even
    // if this test stops halfway.
    EXPECT_EQ(AudioListener::Volume(), 0);
    toggle->SetIsOn(false);
    EXPECT_EQ(AudioListener::Volume(), 1);
}

}  // namespace
