// Soldiers as the game binds them: spawners and their waves, replacement of the dead, the
// kill and removal hooks through the soldier's own damage routine, tuning by scene and
// level, player spawning with the stored sensitivities, and whole headless battles of the
// real scenes.
#include <glm/geometric.hpp>

#include "engine/ai/soldier.h"
#include "engine/core/hit.h"
#include "engine/kit/kit.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "game/modes/enemy_spawning.h"
#include "game/modes/player_spawning.h"
#include "game/modes/soldier_link.h"
#include "game/progress/pref_keys.h"
#include "tests/game/modes/battle_fixture.h"

namespace duskline::test {
namespace {

// Puts soldier spawners into the hand-built battle. Call battle() first: it makes the scene that
// the helpers below add to, and the spawners send out their waves once frames run.
class BattleSceneTest : public BattleTest {
  protected:
    // A soldier template (inactive) with its marker, under `spawner`.
    dusk::GameObject* soldierTemplate(dusk::GameObject* spawner, const char* tag, glm::vec3 at,
                                      EnemySpawning& s, int n) {
        dusk::GameObject* t = scene->createObject(tag, spawner);
        // An inactive template does not count as a soldier: three templates hang under the same
        // spawner, yet soldiersUnder() finds just the five of the wave.
        t->setActive(false);
        t->tag = tag;
        auto* cc = t->addComponent<dusk::CharacterController>();
        cc->setCentre({0, 0.9f, 0});
        auto* soldier = t->addComponent<dusk::Soldier>();
        soldier->maxHealth = soldier->health = 40;
        soldier->inaccuracy = 1.5f;
        soldier->fireRate = 0;  // these soldiers only stand and take hits
        t->addComponent<SoldierLink>();
        // The marker has no parent, so its local position is also its world position, which the
        // tests compare with.
        dusk::GameObject* marker = scene->createObject(std::string(tag) + "Marker");
        marker->localPosition = at;
        // Tags count from 1 and slots from 0: enemies 1..3 fill slots 0..2, allies 4..6 fill slots
        // 3..5.
        s.player[static_cast<std::size_t>(n - 1)] = t;
        s.spawningposition[static_cast<std::size_t>(n - 1)] = marker;
        return t;
    }
    // A spawner named `name` with templates for tags 1..3 (enemies) or 4..6 (allies).
    EnemySpawning& spawner(const char* name, bool enemies) {
        dusk::GameObject* o = scene->createObject(name);
        auto* s = o->addComponent<EnemySpawning>();
        for (int i = 1; i <= 3; ++i) {
            const std::string tag = (enemies ? "Enemy" : "Ally") + std::to_string(i);
            // The sides face each other across 20 units, with markers at x 4, 8 and 12. Enemy1
            // therefore belongs at (4, 0, 10), the point the replacement test looks for.
            const float z = enemies ? 10.0f : -10.0f;
            soldierTemplate(o, tag.c_str(), {4.0f * static_cast<float>(i), 0, z}, *s,
                            enemies ? i : i + 3);
        }
        return *s;
    }
    // Ground whose top lies at y = 0, half the box's height above its centre, so the markers are
    // level with it. It reaches 30 units each way, well past the farthest marker.
    void floor() {
        dusk::GameObject* f = scene->createObject("Floor");
        f->localPosition = {0, -0.5f, 0};
        f->addComponent<dusk::BoxCollider>()->setSize({60, 1, 60});
    }
    std::vector<dusk::Soldier*> soldiersUnder(const char* name) {
        return rt->activeScene()->findPath(name)->getComponentsInChildren<dusk::Soldier>();
    }
};

TEST_F(BattleSceneTest, InitialWavesBySpawnerSceneAndLevel) {
    struct Case {
        const char* spawner;
        const char* scene;
        int level;
        std::vector<int> wave;
    };
    // A wave lists template tags in order of creation. The story scene's enemies number 2 + level
    // / 5: level 4 gives 2, level 14 gives 4, level 20 gives 6. In the battle scenes the level
    // changes nothing, and an unknown spawner or scene gives an empty wave. The subtraction spells
    // the smallest int, whose digits alone would not fit an int before the minus applies.
    const Case cases[] = {
        {"Enemies", "BoxP5", 1, {1, 2, 3, 2, 3}},
        {"Enemies", "NightP5", 50, {1, 2, 3, 2, 3}},
        {"Playerspawning", "BoxP5", 1, {4, 5, 6, 6}},
        {"Playerspawning", "NightSurvival", 7, {4, 5, 6, 6}},
        {"Enemies", "NightSurvival", 4, {1, 2}},
        {"Enemies", "NightSurvival", 5, {1, 2, 3}},
        {"Enemies", "NightSurvival", 14, {1, 2, 3, 2}},
        {"Enemies", "NightSurvival", 20, {1, 2, 3, 2, 1, 3}},
        {"Enemies", "NightSurvival", -2147483647 - 1, {1, 2}},
        {"Enemies", "MainMenu", 5, {}},
        {"Spawner", "BoxP5", 5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(initialWave(c.spawner, c.scene, c.level), c.wave)
            << c.spawner << " in " << c.scene << " at " << c.level;
    // A forged level of two billion gives the wave of the toughest level, not millions.
    EXPECT_EQ(initialWave("Enemies", "NightSurvival", 2147483647).size(),
              std::size_t(2 + kToughestLevel / 5));
}

TEST_F(BattleSceneTest, KillsCountOnceByThePlayersHandAndTheDeadAreReplacedAtTheirMarker) {
    // A target of 40 is far beyond the two kills made here, so the battle is not decided halfway
    // through the checks.
    GameController& c = battle(40);
    floor();
    spawner("Enemies", true);
    frames(2);
    auto enemies = soldiersUnder("Enemies");
    ASSERT_EQ(enemies.size(), 5u);
    // Templates 1, 2, 3, 2, 3: the first soldier stands alone at its marker.
    dusk::Soldier* blown = enemies[0];
    dusk::Soldier* shot = enemies[1];
    ASSERT_EQ(blown->object().tag, "Enemy1");

    auto* dot = shot->object().addComponent<dusk::MinimapMarker>();
    // Ten points are fewer than even the template's 40 health, so this hit only wounds; the next
    // one, of 100, kills.
    dusk::sendHit(&shot->object(), 10.0f, dusk::HitSource::Player);
    EXPECT_TRUE(dot->visible) << "a wounded soldier stays on the minimap";
    dusk::sendHit(&shot->object(), 100.0f, dusk::HitSource::Player);  // the player's bullet
    EXPECT_FALSE(dot->visible) << "a fallen soldier's dot leaves the minimap with him";
    dusk::sendHit(&shot->object(), 100.0f, dusk::HitSource::Player);  // and again on the body
    // The nearest other marker is 4 units away, so a blast of radius 1 reaches this soldier alone.
    // It names no player as its source, which is why Mykills stays at 1 while the team is still
    // credited.
    dusk::explode(rt->context(), blown->object().position(), 1.0f, 500.0f);  // a grenade: unmarked
    EXPECT_EQ(c.Mykills, 1);
    EXPECT_EQ(c.Playerkills, 0) << "team kills count when the body goes";
    // The two advances close in on the removal, about two seconds after death: nothing is counted
    // at 1.9 s, and both bodies are counted by 2.1 s.
    advance(1.9);
    EXPECT_EQ(c.Playerkills, 0);
    advance(0.2);
    EXPECT_EQ(c.Playerkills, 2);
    EXPECT_EQ(c.EnemyKills, 0);
    EXPECT_EQ(c.Mykills, 1);
    frames(1);
    // Look the soldiers up again: the earlier list points at the two that have been removed.
    enemies = soldiersUnder("Enemies");
    ASSERT_EQ(enemies.size(), 5u);
    int freshAtMarker1 = 0;
    for (const dusk::Soldier* e : enemies) {
        EXPECT_TRUE(e->alive());
        // Only template 1 is used once in the wave, so a soldier with this tag must be the
        // replacement and not a survivor.
        if (e->object().tag == "Enemy1") {
            EXPECT_NEAR(glm::distance(e->object().position(), glm::vec3(4, 0, 10)), 0.0f, 0.3f);
            EXPECT_FLOAT_EQ(e->health, 55) << "tuned at level 1";
            ++freshAtMarker1;
        }
    }
    EXPECT_EQ(freshAtMarker1, 1);
}

TEST_F(BattleSceneTest, TheStorySceneReplacesNobodyAndScoresNothing) {
    GameController& c = battle(40, "NightSurvival");
    floor();
    // Set before the first frames, because the wave's size depends on it: level 1 gives 2 + 1 / 5
    // = 2 enemies.
    gm().CurrentLevel = 1;
    spawner("Enemies", true);
    frames(2);
    auto enemies = soldiersUnder("Enemies");
    ASSERT_EQ(enemies.size(), 2u);
    dusk::sendMessage(&enemies[0]->object(), "Damage", 500.0f);
    // Longer than the two seconds a body stays, so a replacement would have appeared by now if the
    // scene made one.
    advance(2.5);
    EXPECT_EQ(soldiersUnder("Enemies").size(), 1u);
    EXPECT_EQ(c.Playerkills + c.EnemyKills, 0);
}

TEST_F(BattleSceneTest, CreationTuningBySceneAndLevel) {
    struct Case {
        const char* scene;
        int level;
        float enemyHealth, enemyAim, allyHealth, allyAim;
        bool allyShields;
    };
    // Enemy health is 50 + 5 * level and enemy aim 5 - 0.05 * level, so level 9 gives 95 and 4.55.
    // Allies below level 10 get 30 + 4 * level health, 66 at level 9; from level 10 they match the
    // enemies' health and their shields block. Ally aim is 7 - 0.05 * level. Levels 9 and 10 stand
    // on either side of that change.
    const Case cases[] = {
        {"BoxP5", 1, 55, 4.95f, 34, 6.95f, false}, {"BoxP5", 9, 95, 4.55f, 66, 6.55f, false},
        {"BoxP5", 10, 100, 4.5f, 100, 6.5f, true}, {"BoxP5", 100, 550, 0, 550, 2, true},
        {"NightP5", 9, 95, 1.5f, 66, 1.5f, false},  // aim stays the template's
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.scene) + " level " + std::to_string(k.level));
        GameManager::ResetForTests();
        battle(40, k.scene);
        gm().CurrentLevel = k.level;
        EnemySpawning& e = spawner("Enemies", true);
        EnemySpawning& a = spawner("Playerspawning", false);
        // Spawned by hand with no frame run, so the soldier is seen just as creation tuned it,
        // before any wave or fight.
        auto* enemy = e.spawn(1)->getComponent<dusk::Soldier>();
        auto* ally = a.spawn(4)->getComponent<dusk::Soldier>();
        EXPECT_FLOAT_EQ(enemy->maxHealth, k.enemyHealth);
        EXPECT_FLOAT_EQ(enemy->health, k.enemyHealth);
        EXPECT_NEAR(enemy->inaccuracy, k.enemyAim, 1e-4);
        EXPECT_EQ(enemy->team, dusk::kEnemySide);
        EXPECT_FLOAT_EQ(ally->maxHealth, k.allyHealth);
        EXPECT_NEAR(ally->inaccuracy, k.allyAim, 1e-4);
        EXPECT_EQ(ally->shieldsBlock, k.allyShields);
        EXPECT_EQ(ally->team, dusk::kPlayerSide);
    }
}

TEST_F(BattleSceneTest, PlayerSpawningHandsEachNewPlayerTheStoredSensitivities) {
    struct Case {
        const char* name;
        const char* scene;
        float normal, scope;        // stored
        float wantNormal, wantAim;  // on the look rotator of the new player
        bool registered;
    };
    // A normal sensitivity of 0 counts as nothing stored, and the scope value is then ignored too:
    // 0 with 1.1 leaves the template's 3.0 and 0.7. The night battle neither applies the stored
    // values nor registers the player.
    const Case cases[] = {
        {"nothing stored", "BoxP5", 0, 0, 3.0f, 0.7f, true},
        {"both stored", "BoxP5", 1.2f, 0.9f, 1.2f, 0.9f, true},
        {"normal stored as 0", "BoxP5", 0, 1.1f, 3.0f, 0.7f, true},
        {"night battle", "NightP5", 1.2f, 0.9f, 3.0f, 0.7f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GameManager::ResetForTests();
        // Written in every case, zeros included, because the preferences belong to the runtime
        // that all the cases share.
        rt->prefs().setFloat(keys::kNormalSensitivity, k.normal);
        rt->prefs().setFloat(keys::kScopeSensitivity, k.scope);
        GameController& c = battle(40, k.scene);
        dusk::GameObject* holder = scene->createObject("Playerspawning");
        dusk::GameObject* tmpl = scene->createObject("PlayerTemplate", holder);
        tmpl->setActive(false);
        tmpl->tag = "Player";
        auto* look = scene->createObject("Head", tmpl)->addComponent<dusk::LookRotator>();
        // These differ from every stored value, so the result shows whether the template's figures
        // or the stored ones won.
        look->normalSens = 3.0f;
        look->aimSens = 0.7f;
        dusk::GameObject* marker = scene->createObject("PlayerMarker");
        marker->localPosition = {1, 0, -5};
        auto* ps = holder->addComponent<PlayerSpawning>();
        ps->myplayer = tmpl;
        ps->spawnposition = marker;
        ps->controller = &c.object();
        dusk::GameObject* player = ps->another();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->activeInHierarchy());
        EXPECT_EQ(player->parent(), holder);
        EXPECT_NEAR(glm::distance(player->position(), glm::vec3(1, 0, -5)), 0.0f, 1e-4);
        // The emptiness test must come first: in the night battle nobody is registered and there
        // may be no entry to read.
        const bool registered = !c.Players.empty() && c.Players[0].PlayerObject.get() == player;
        EXPECT_EQ(registered, k.registered);
        // Read from the new player's own head, the copy of the template's first child, not from
        // the template.
        auto* applied = player->child(0)->getComponent<dusk::LookRotator>();
        EXPECT_FLOAT_EQ(applied->normalSens, k.wantNormal);
        EXPECT_FLOAT_EQ(applied->aimSens, k.wantAim);
    }
}

// The real battle scenes, headless, with the player's body standing at its spawn.
class RealBattle : public BattleTest {
  protected:
    // Runs the scene until the battle is decided or `limit` seconds pass; the decision line.
    std::string fight(const char* sceneName, std::uint64_t seed, double limit, int target = 10) {
        // Each fight starts afresh, so two calls with the same seed can be compared. The fixture's
        // `scene` still refers to the earlier runtime afterwards; reach objects through
        // rt->activeScene().
        GameManager::ResetForTests();
        SaveData::ClearInstance();
        auto cfg = config();
        cfg.seed = seed;
        rt.reset();
        rt = std::make_unique<dusk::Runtime>(cfg);
        // SetUp installed the recording services on the runtime just replaced, so the new one
        // needs them again.
        rt->context().setServices(&serviceSet);
        dusk::Log::clearLines();
        // The figures are shared by all soldiers and outlive a runtime; without this they would
        // add up over several fights.
        dusk::Soldier::stats().clear();
        gm().pvpCounter = target;
        EXPECT_TRUE(rt->loadSceneNow(sceneName));
        auto* c = rt->findWithTag("GameController")->getComponent<GameController>();
        // Simulated time at 60 frames a second: a limit of 300 s allows 18000 steps.
        const int steps = static_cast<int>(limit * 60);
        for (int i = 0; i < steps && !c->stopUpdate; ++i) {
            rt->frame(1.0f / 60.0f);
            if (check) check(*c);
        }
        for (const auto& l : dusk::Log::lines())
            if (l.text.rfind("Battle decided", 0) == 0) return l.text;
        return "no decision";
    }
    std::function<void(GameController&)> check;
};

TEST_F(RealBattle, ABattleOfTheSoldiersAloneIsDecidedTheSameWayTwice) {
    for (const char* name : {"BoxP5", "NightP5"}) {
        SCOPED_TRACE(name);
        const std::string first = fight(name, 11, 300);
        EXPECT_NE(first, "no decision");
        // Read the figures and the log before the second fight, which clears both.
        EXPECT_EQ(dusk::Soldier::stats().blockedHits, 0);
        EXPECT_LT(dusk::Soldier::stats().longestStuck, 10.0);
        EXPECT_TRUE(dusk::Log::contains(dusk::LogLevel::Info, "start--- powervalue 0"));
        EXPECT_EQ(fight(name, 11, 300), first);
    }
}

// The soldiers of a real battle throw the prefab's grenades where they pay, now and then:
// some in a minute, far fewer than the shots.
TEST_F(RealBattle, SoldiersThrowGrenadesNowAndThenInAMinute) {
    for (const char* name : {"BoxP5", "NightP5"}) {
        SCOPED_TRACE(name);
        // A target of 1000 is out of reach in a minute, so the fight runs its full time and its
        // decision line is of no interest.
        fight(name, 3, 60, 1000);
        const auto& s = dusk::Soldier::stats();
        EXPECT_GT(s.grenadesThrown, 0);
        // Fewer than one grenade for every 50 shots: 4 grenades need more than 200 shots.
        // Multiplying avoids the rounding of an integer division.
        EXPECT_LT(s.grenadesThrown * 50, s.shots);
    }
}

TEST_F(RealBattle, EachSideKeepsFiveEnemiesAndFourAlliesAliveOrAboutToBeReplaced) {
    // Also: the bodies of the fallen stay, up to the latest sixteen.
    int samples = 0, bad = 0;
    check = [&](GameController&) {
        // Samples every 15th frame, four times a second, which gives about 360 samples in 90 s.
        if (rt->time().frameCount % 15) return;
        ++samples;
        auto count = [&](const char* name) {
            return rt->activeScene()
                ->findPath(name)
                ->getComponentsInChildren<dusk::Soldier>()
                .size();
        };
        // The count does not ask who is alive: a fallen soldier holds his place until he is
        // replaced, so the totals should stay at the wave sizes, 5 and 4. Misses are added up and
        // checked once at the end.
        if (count("Enemies") != 5 || count("Playerspawning") != 4) ++bad;
    };
    fight("BoxP5", 5, 90, 40);
    // More than sixteen must have died, or the count of bodies below would not show that older
    // ones are cleared.
    EXPECT_GT(dusk::Soldier::stats().deaths, 16);
    int bodies = 0;
    rt->forEachActiveObject([&](dusk::GameObject& o) {
        bodies += o.name == "Soldier_Ragdoll";
        return true;
    });
    EXPECT_EQ(bodies, 16) << "the latest bodies stay, older ones are cleared";
    // Keeps the last check from passing on too little evidence: over 200 samples means the battle
    // lasted some 50 s.
    EXPECT_GT(samples, 200);
    EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace duskline::test
