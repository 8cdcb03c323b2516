// The enemy AI's hooks, driven by a minimal soldier: kills counted once and only when the
// player's hit killed, replacements and team kills in the team-battle scenes, and the
// health and aim a new soldier gets.
#include "game/level/enemy_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/level/team_battle_hooks.h"
#include "tests/game/level/story_fixture.h"

namespace duskline {
namespace {

// The smallest soldier that uses the hooks: tuned when made, hit by "Damage1" (the player's
// shots) or by an explosion, body removed two seconds after death.
class Soldier : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Soldier)
  public:
    // Each soldier owns one state, and both the hit hook and the removal hook get this same
    // object. That lets a hit on the body, or a second removal, be recognised as a repeat.
    SoldierHookState hooks;
    // This is the template that awake() passes in. The tuned result overwrites it, so a later read
    // gives the soldier's own figures.
    SoldierTuning tuning{100.0f, 3.0f, true};
    float health = 0;

    void awake() override {
        // The tag is read here, so it has to be on the object before the component is added;
        // soldier() keeps that order.
        tuning = tuneNewSoldier(object().tag, tuning);
        health = tuning.health;
    }
    void declareMessages(dusk::MessageTable& t) override { t.on("Damage1", &Soldier::Damage1); }
    void Damage1(float amount) { hit(amount, true); }
    void explode(float amount) { hit(amount, false); }

  private:
    // The hook is told of each hit, even on a body, with the health already reduced and possibly
    // negative. Whether the soldier was alive is noted before the subtraction, so only the hit
    // that takes health from above zero to zero or below starts the removal.
    void hit(float amount, bool byPlayer) {
        const bool wasAlive = health > 0;
        health -= amount;
        soldierHit(object(), hooks, health, byPlayer);
        if (wasAlive && health <= 0) startSequence(removeBody());
    }
    dusk::Sequence removeBody() {
        co_await dusk::waitSeconds(2.0);
        // The hook runs before destroy because it still needs the object and its tag to choose the
        // replacement.
        soldierRemoved(object(), hooks);
        dusk::Runtime::current().destroy(&object());
    }
};

// Records the replacement requests the removal hook makes.
class Spawner : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Spawner)
  public:
    std::vector<std::string> asked;
    void declareMessages(dusk::MessageTable& t) override {
        t.on("another1", &Spawner::another1);
        t.on("another2", &Spawner::another2);
        t.on("another3", &Spawner::another3);
        t.on("another4", &Spawner::another4);
        t.on("another5", &Spawner::another5);
        t.on("another6", &Spawner::another6);
    }
    void another1() { asked.push_back("another1"); }
    void another2() { asked.push_back("another2"); }
    void another3() { asked.push_back("another3"); }
    void another4() { asked.push_back("another4"); }
    void another5() { asked.push_back("another5"); }
    void another6() { asked.push_back("another6"); }
};

class BattleScore : public dusk::Behaviour, public TeamBattleHooks {
    DUSK_BEHAVIOUR(BattleScore)
  public:
    int mykills = 0, playerkills = 0, enemyKills = 0;
    void OnLevelCheck(int) override {}
    void onFinish() override {}
    void SwitchPlayer(int, bool) override {}
    void setTimerPaused(bool) override {}
    void countPlayerKill() override { ++mykills; }
    // The counters name the side that scores, not the side that died: a dead enemy adds to
    // playerkills, a dead ally to enemyKills.
    void countTeamKill(bool enemyDied) override { ++(enemyDied ? playerkills : enemyKills); }
};

class EnemyHooks : public test::StoryTest {
  protected:
    // The spawner is copied into the hook state here, so a test must set it before making
    // soldiers. A soldier made earlier keeps an empty one.
    Soldier& soldier(const std::string& tag) {
        auto* o = rt->createObject("Soldier");
        o->tag = tag;
        auto* s = o->addComponent<Soldier>();
        s->hooks.spawner = spawner;
        return *s;
    }
    // Each call builds a new scene and points score, spawner and spawns at its objects, so call it
    // before soldier() and don't carry soldiers over from an earlier scene.
    void battle(const std::string& scene) {
        rt->createEmptyScene(scene);
        auto* c = rt->createObject("GameContoller");  // the name the removal hook looks for
        c->tag = "GameController";
        score = c->addComponent<BattleScore>();
        spawner = rt->createObject("Spawner");
        spawns = spawner->addComponent<Spawner>();
    }
    dusk::Ref<dusk::GameObject> spawner;
    Spawner* spawns = nullptr;
    BattleScore* score = nullptr;
};

TEST_F(EnemyHooks, StoryKillsCountOnceAndOnlyByThePlayersHand) {
    haveSave(SaveData());
    GameController1& c = play(1);
    auto* spawnerObject = rt->createObject("Spawner");
    spawns = spawnerObject->addComponent<Spawner>();
    spawner = spawnerObject;

    Soldier& shot = soldier("Enemy2");  // 55 health at level 1
    // Health goes 55, 25, -5, -35 over the three hits, so the kill belongs to the second one.
    dusk::sendMessage(&shot.object(), "Damage1", 30.0f);
    EXPECT_EQ(c.Mykills, 0);
    dusk::sendMessage(&shot.object(), "Damage1", 30.0f);
    dusk::sendMessage(&shot.object(), "Damage1", 30.0f);  // the body, hit again
    EXPECT_EQ(c.Mykills, 1);

    Soldier& blown = soldier("Enemy1");
    blown.explode(500.0f);
    // The explosion already killed this soldier, so a player's shot at the body must not claim the
    // kill.
    dusk::sendMessage(&blown.object(), "Damage1", 10.0f);
    Soldier& ally = soldier("Ally1");
    dusk::sendMessage(&ally.object(), "Damage1", 500.0f);
    EXPECT_EQ(c.Mykills, 1) << "grenades and allies never count";

    advance(2.5);  // the bodies go: in the story scene nothing replaces them
    EXPECT_TRUE(spawns->asked.empty());
    EXPECT_EQ(c.Mykills, 1);
}

TEST_F(EnemyHooks, BattleKillsAndRemovalsByTag) {
    struct Case {
        const char* tag;
        const char* replacement;
        bool enemy;
    } cases[] = {{"Enemy1", "another1", true}, {"Enemy2", "another2", true},
                 {"Enemy3", "another3", true}, {"Ally1", "another4", false},
                 {"Ally2", "another5", false}, {"Ally3", "another6", false}};
    for (const char* scene : {"BoxP5", "NightP5"}) {
        battle(scene);
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(scene) + " " + k.tag);
            // All six cases in a scene share one spawner and one score, so both are cleared to
            // keep each case's expectations independent.
            spawns->asked.clear();
            score->mykills = score->playerkills = score->enemyKills = 0;
            Soldier& s = soldier(k.tag);
            dusk::sendMessage(&s.object(), "Damage1", 1000.0f);
            EXPECT_EQ(score->mykills, k.enemy ? 1 : 0);
            // Just past the two-second body delay, so the removal hook has run. The player's own
            // kill is checked before this wait because it is counted at the hit itself.
            advance(2.1);
            // Comparing the whole list also catches a doubled request or an extra one for another
            // tag.
            EXPECT_EQ(spawns->asked, std::vector<std::string>{k.replacement});
            EXPECT_EQ(score->playerkills, k.enemy ? 1 : 0);
            EXPECT_EQ(score->enemyKills, k.enemy ? 0 : 1);
        }
        // The removal hook runs once per soldier.
        SoldierHookState once;
        // A bare object and a fresh state with no spawner are enough here: the first call still
        // reports true.
        auto* o = rt->createObject("Dead");
        o->tag = "Enemy1";
        EXPECT_TRUE(soldierRemoved(*o, once));
        EXPECT_FALSE(soldierRemoved(*o, once));
    }
}

TEST_F(EnemyHooks, CreationTuning) {
    // Expected values of 80 health or 3 inaccuracy in the table mean that the template's figure
    // was kept.
    const SoldierTuning tmpl{80.0f, 3.0f, true};
    struct Case {
        const char* scene;
        const char* tag;
        int level;
        const char* alert;
        // Tuned health fits 50 + 5 L: 55 at level 1, 550 at level 100. Weak allies fit 30 + 4 L
        // instead: 34 at level 1 and 46 at level 4, but the full 100 at level 10.
        float health;
        // Tuned values fit 5 - 0.05 L for enemies and 7 - 0.05 L for allies, with a floor of 0. An
        // attacking alert takes off another 0.5 only while the result is above 0.5: 4.9 becomes
        // 4.4, but 0.25 stays.
        float inaccuracy;
        // False only in the rows where an ally has the reduced low-level health.
        bool shields;
    } cases[] = {
        {"BoxP5", "Enemy1", 1, "normal", 55, 4.95f, true},
        {"BoxP5", "Ally2", 1, "normal", 34, 6.95f, false},
        {"BoxP5", "Ally2", 10, "normal", 100, 6.5f, true},
        {"BoxP5", "Enemy3", 100, "normal", 550, 0.0f, true},
        {"BoxP5", "Ally1", 120, "normal", 650, 1.0f, true},  // 7 - 0.05 L, not 2
        {"BoxP5", "Ally1", 140, "normal", 750, 0.0f, true},
        // Beyond the toughest level, and below the first, the figures stay as there.
        {"BoxP5", "Ally1", 200, "normal", 1050, 0.0f, true},
        {"BoxP5", "Ally1", 2147483647, "normal", 1050, 0.0f, true},
        {"BoxP5", "Enemy1", 0, "normal", 55, 4.95f, true},
        {"BoxP5", "Enemy1", -2147483647 - 1, "normal", 55, 4.95f, true},
        {"NightP5", "Enemy1", 4, "normal", 70, 3.0f, true},
        {"NightP5", "Ally1", 4, "normal", 46, 3.0f, false},
        {"NightSurvival", "Enemy2", 2, "normal", 60, 4.9f, true},
        {"NightSurvival", "Enemy2", 2, "attacking", 60, 4.4f, true},
        {"NightSurvival", "Enemy2", 95, "attacking", 525, 0.25f, true},  // not above 0.5
        {"Standoff1", "Enemy1", 2, "normal", 80, 4.9f, true},
        {"Standoff1", "Ally1", 2, "normal", 80, 6.9f, true},
        {"MainMenu", "Enemy1", 3, "attacking", 80, 3.0f, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.scene) + " " + k.tag + " L" + std::to_string(k.level) + " " +
                     k.alert);
        SoldierTuning t = tuneSoldier(k.scene, k.tag, k.level, k.alert, tmpl);
        EXPECT_FLOAT_EQ(t.health, k.health);
        EXPECT_NEAR(t.inaccuracy, k.inaccuracy, 1e-5f);
        EXPECT_EQ(t.shieldsBlock, k.shields);
    }
    // Checked exactly, since the tolerance above would let a tiny negative remainder through.
    EXPECT_EQ(tuneSoldier("BoxP5", "Enemy1", 100, "normal", tmpl).inaccuracy, 0.0f);
}

TEST_F(EnemyHooks, NewSoldiersReadTheGameState) {
    rt->createEmptyScene("NightSurvival");
    // Level and alert must be set before the soldier is made, because tuning happens once, in
    // awake(). Level 3 gives 50 + 15 = 65 health and 5 - 0.15 - 0.5 = 4.35 inaccuracy.
    gm().CurrentLevel = 3;
    gm().StateOfGame = "attacking";
    Soldier& s = soldier("Enemy1");
    EXPECT_FLOAT_EQ(s.health, 65.0f);
    EXPECT_NEAR(s.tuning.inaccuracy, 4.35f, 1e-5f);
}

}  // namespace
}  // namespace duskline
