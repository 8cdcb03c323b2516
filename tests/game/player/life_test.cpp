// The player's life: damage and the hurt sounds, the pick-ups and hunger of the story
// scene, the low-health voice, and the death sequence in each kind of scene.
#include <glm/gtc/quaternion.hpp>

#include "engine/kit/grenade.h"
#include "engine/render/render_components.h"
#include "game/level/level_controller.h"
#include "game/modes/player_spawning.h"
#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

class Life : public test::PlayerTest {
  protected:
    // A pick-up of that tag where the player stands.
    dusk::GameObject* pickUp(const std::string& tag) {
        dusk::GameObject* o = box(tag, feet() + glm::vec3(0, 1, 0), {1, 1, 1}, tag);
        o->getComponent<dusk::BoxCollider>()->setTrigger(true);
        return o;
    }
};

TEST_F(Life, HurtSoundsNeverRepeatAndFewerThanTwoPlayNone) {
    yard();
    advance(0.5);  // standing still: the footsteps are quiet
    player().hurtsounds.resize(3);
    const char* clips[] = {"hurt_1", "hurt_2", "death"};
    for (std::size_t i = 0; i < 3; ++i) {
        std::string error;
        player().hurtsounds[i] = rt->assets().load<dusk::AudioClip>(clips[i], error);
        ASSERT_TRUE(player().hurtsounds[i]) << error;
    }
    std::string last;
    for (int i = 0; i < 12; ++i) {
        dusk::Audio(rt->context()).clearPlays();
        player().Damage(1.0f);
        auto shots = dusk::Audio(rt->context()).oneShots();
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NE(shots[0].clip, last) << "hurt " << i;
        last = shots[0].clip;
        advance(1.0);  // the clip is over
    }
    EXPECT_EQ(player().hitpoints, 88.0f);

    player().hurtsounds.resize(1);
    dusk::Audio(rt->context()).clearPlays();
    player().Damage(1.0f);
    EXPECT_TRUE(dusk::Audio(rt->context()).oneShots().empty());
    EXPECT_EQ(player().hitpoints, 87.0f);

    // Health ends at 0, not below: the bar reads empty.
    player().Damage(500.0f);
    EXPECT_EQ(player().hitpoints, 0.0f);
}

// The red overlay follows lost health over half a second of game time, and holds while
// the game is paused.
TEST_F(Life, ThePainOverlayFadesUpToTheHealthLost) {
    yard();
    frames(2);
    dusk::Image& pain = *player().painflashtexture;
    EXPECT_EQ(pain.fadeAlpha(), 0.0f) << "no pain at full health";
    dusk::sendMessage(playerObject(), "Damage", 40.0f);  // as an enemy's bullet hits
    advance(0.25);
    EXPECT_NEAR(pain.fadeAlpha(), 0.2f, 0.04f) << "half way after a quarter second";
    advance(0.3);
    EXPECT_NEAR(pain.fadeAlpha(), 0.4f, 1e-4f);
    dusk::sendMessage(playerObject(), "Damage", 20.0f);
    rt->time().timeScale = 0.0f;
    advance(1.0);
    EXPECT_NEAR(pain.fadeAlpha(), 0.4f, 1e-4f) << "paused: the fade waits";
    rt->time().timeScale = 1.0f;
    advance(0.6);
    EXPECT_NEAR(pain.fadeAlpha(), 0.6f, 1e-4f);
}

TEST_F(Life, PickUpsOfTheStoryScene) {
    struct Case {
        const char* tag;
        float health;
        int hunger;
        float healthAfter;
        int hungerAfter;
        bool taken;
    };
    const Case cases[] = {
        {"Medic", 10, 100, 30, 100, true},    {"Medic", 95, 100, 100, 100, true},
        {"Medic", 100, 100, 100, 100, false}, {"Food", 100, 60, 100, 100, true},
        {"Food", 100, 30, 100, 80, true},     {"Ammo", 100, 100, 100, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " at " + std::to_string(c.health) + "/" +
                     std::to_string(c.hunger));
        GameManager::Instance().Foodtrigger = false;
        yard("NightSurvival");
        advance(0.6);
        player().hitpoints = c.health;
        player().Hunger_time = c.hunger;
        const int reserve = inventory().reserve();
        dusk::Audio(rt->context()).clearPlays();
        dusk::Ref<dusk::GameObject> item = pickUp(c.tag);
        frames(3);
        EXPECT_EQ(player().hitpoints, c.healthAfter);
        EXPECT_EQ(player().Hunger_time, c.hungerAfter);
        EXPECT_EQ(!item, c.taken);
        EXPECT_TRUE(played("pickup_ammo"));
        EXPECT_EQ(GameManager::Instance().Foodtrigger, std::string(c.tag) == "Food");
        EXPECT_EQ(inventory().reserve(), reserve + (std::string(c.tag) == "Ammo" ? 20 : 0));
    }
}

// Hunger and the pick-ups are the night's rules: the drill scenes are story missions too,
// but they have neither, and in a battle a kit is just a box.
TEST_F(Life, HungerAndPickUpsRunInTheNightSceneOnly) {
    struct Case {
        const char* scene;
        bool rules;
    };
    const Case cases[] = {{"NightSurvival", true},
                          {"TrainingGround", false},
                          {"FiringRange", false},
                          {"BoxP5", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        GameManager::ResetForTests();
        yard(c.scene);
        advance(1.7);
        EXPECT_EQ(player().Hunger_time, c.rules ? 99 : 0);
        EXPECT_EQ(player().Hunger->object().parent()->activeSelf(), c.rules) << "the hunger bar";
        player().hitpoints = 50;
        dusk::Ref<dusk::GameObject> kit = pickUp("Medic");
        dusk::Ref<dusk::GameObject> food = pickUp("Food");
        frames(3);
        EXPECT_EQ(!kit, c.rules);
        EXPECT_EQ(!food, c.rules);
        EXPECT_EQ(player().hitpoints, c.rules ? 70.0f : 50.0f);
        EXPECT_EQ(GameManager::Instance().Foodtrigger, c.rules);
        advance(200);  // far longer than a full bar lasts
        EXPECT_EQ(GameManager::Instance().GameStatus.empty(), !c.rules) << "starved";
    }
}

TEST_F(Life, HungerFallsOncePerIntervalAndStarvingLosesOnce) {
    yard("NightSurvival");
    frames(1);
    EXPECT_EQ(player().Hunger_time, 100);
    EXPECT_DOUBLE_EQ(player().hungertimeintervel, 1.5);
    advance(1.4);
    EXPECT_EQ(player().Hunger_time, 100);
    advance(0.2);
    EXPECT_EQ(player().Hunger_time, 99);
    EXPECT_NEAR(player().Hunger->fillAmount(), 0.99f, 1e-5f);
    player().Hunger_time = 2;
    advance(3.1);
    EXPECT_EQ(player().Hunger_time, 0);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    dusk::GameObject* notice = player().deathNotice.get();
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(notice->find("Title")->getComponent<dusk::Text>()->text, "YOU STARVED");
    advance(2.0);
    EXPECT_FALSE(notice->activeSelf()) << "the notice is gone before the level's panel";
    advance(3);
    EXPECT_EQ(player().Hunger_time, 0) << "the hunger steps go on after starving";
}

// An objective area hides the rig for its scripted scene; hunger goes on once it is back.
TEST_F(Life, HungerGoesOnAfterTheRigWasHidden) {
    yard("NightSurvival");
    frames(1);
    advance(1.6);
    ASSERT_EQ(player().Hunger_time, 99);
    player().object().setActive(false);
    advance(3.0);
    EXPECT_EQ(player().Hunger_time, 99) << "no hunger while the rig is hidden";
    player().object().setActive(true);
    advance(1.6);
    EXPECT_EQ(player().Hunger_time, 98);
    advance(1.5);
    EXPECT_EQ(player().Hunger_time, 97) << "armed once, not once per showing";
}

TEST_F(Life, TheLowHealthVoiceWaitsEightSecondsBetweenCalls) {
    yard("NightSurvival");
    frames(2);
    player().hitpoints = 24;
    auto voiceCalls = [this] {
        int n = 0;
        for (auto& p : dusk::Audio(rt->context()).plays()) n += p.clip == "voice_low_health";
        return n;
    };
    dusk::Audio(rt->context()).clearPlays();
    frames(1);
    EXPECT_EQ(voiceCalls(), 1);
    advance(7.5);
    EXPECT_EQ(voiceCalls(), 1);
    advance(1.0);
    EXPECT_EQ(voiceCalls(), 2);
    // A scripted scene hides the rig within the eight seconds: the voice comes back after.
    advance(2.0);
    rig->setActive(false);
    advance(10.0);
    rig->setActive(true);
    frames(1);
    EXPECT_EQ(voiceCalls(), 3);
}

// Stands in for the battle controller and the player spawner.
class BattleDouble : public dusk::Behaviour, public TeamBattleHooks {
    DUSK_BEHAVIOUR(BattleDouble)
  public:
    int enemyKills = 0, another = 0;
    void OnLevelCheck(std::int32_t) override {}
    void onFinish() override {}
    void SwitchPlayer(std::int32_t, bool) override {}
    void setTimerPaused(bool) override {}
    void countPlayerKill() override {}
    void countTeamKill(bool enemyDied) override { enemyKills += enemyDied ? 0 : 1; }
    void spawn() { ++another; }
    void declareMessages(dusk::MessageTable& t) override { t.on("another", &BattleDouble::spawn); }
};

TEST_F(Life, ADeathInABattleScoresOneEnemyKillAndAsksForAnotherPlayer) {
    yard("BoxP5");
    dusk::GameObject* c = rt->createObject("GameContoller");
    auto* battle = c->addComponent<BattleDouble>();
    player().spawning = c;
    frames(2);
    dusk::Ref<dusk::GameObject> rigRef = rig;
    for (int i = 0; i < 90; ++i) {  // hit on every frame, through the death and after
        if (auto* p = rigRef ? rigRef->child(0) : nullptr) dusk::sendMessage(p, "Damage", 15.0f);
        frames(1);
    }
    EXPECT_FALSE(rigRef) << "the rig was not removed";
    EXPECT_EQ(battle->enemyKills, 1);
    EXPECT_EQ(battle->another, 1);
    EXPECT_EQ(GameManager::Instance().GameStatusOn, 1);
    EXPECT_TRUE(played("voice_player_down"));
}

TEST_F(Life, ADeathInTheStorySceneLosesTheLevel) {
    yard("NightSurvival");
    frames(2);
    player().Damage(200);
    advance(1.0);
    EXPECT_EQ(GameManager::Instance().GameStatus, "");  // 1.2 s of real time first
    advance(0.3);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
}

// The death is shown: the view reddens and drops to the ground, and the centre of the screen
// names what killed the player; in the story scene the fallen view stays when the rig goes.
TEST_F(Life, ADeathReddensDropsAndNamesItsCause) {
    struct Case {
        const char* how;
        const char* cause;
    };
    const Case cases[] = {
        {"enemy fire", "Shot by an enemy soldier"},
        {"grenade", "Caught in a grenade blast"},
        {"fall", "The fall was too high"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameManager::ResetForTests();
        const std::string how = c.how;
        yard("NightSurvival", {0, how == "fall" ? 60.0f : 0.0f, 0});
        frames(2);
        if (how == "enemy fire") {
            dusk::sendMessage(playerObject(), "Damage", 30.0f);
            frames(1);
            dusk::sendMessage(playerObject(), "Damage", 80.0f);
        } else if (how == "grenade") {
            dusk::GameObject* g = rt->createObject("Grenade");
            g->setPosition(feet() + glm::vec3(1, 0.5f, 0));
            g->addComponent<dusk::Grenade>()->fuse = 0.1f;
        } else {
            player().falldamage = 50.0f;  // a fall of 2.4 s deals 240
        }
        dusk::GameObject* camera = player().mycamera.get();
        auto* fx = camera->getComponent<dusk::CameraEffects>();
        dusk::GameObject* notice = player().deathNotice.get();
        ASSERT_TRUE(notice);
        for (int i = 0; i < 400 && player().once; ++i) frames(1);
        ASSERT_FALSE(player().once) << "no death";
        dusk::Ref<dusk::GameObject> rigRef = rig;
        frames(1);
        EXPECT_TRUE(notice->activeInHierarchy());
        EXPECT_EQ(notice->find("Cause")->getComponent<dusk::Text>()->text, c.cause);
        EXPECT_FALSE(rig->child(1)->activeSelf()) << "the HUD goes while the player dies";
        advance(0.6);
        EXPECT_GT(fx->fadeColor.r, 0.2f);
        EXPECT_LT(camera->localPosition.y(), 1.4f) << "the view drops";
        advance(0.5);
        EXPECT_NEAR(fx->fadeColor.a, 0.85f, 1e-3f);
        EXPECT_LT(camera->localPosition.y(), 0.7f);
        const glm::vec3 up = camera->localRotation.value() * glm::vec3(0, 1, 0);
        EXPECT_LT(up.y, 0.5f) << "the view lies on its side";
        advance(0.2);
        EXPECT_FALSE(rigRef);
        EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
        dusk::GameObject* view = rt->find("FallenView");
        ASSERT_TRUE(view) << "the screen went black";
        EXPECT_TRUE(view->getComponent<dusk::Camera>());
        EXPECT_GT(view->getComponent<dusk::CameraEffects>()->fadeColor.a, 0.8f);
    }
}

// A player made in place of one who died says so for a moment; the first one does not.
TEST_F(Life, ARespawnInABattleSaysSoAndTheNoticeFades) {
    yard("NightP5");
    dusk::GameObject* templ =
        dusk::instantiatePrefab(*rt->activeScene(), "PlayerRig", nullptr, rt->assets());
    templ->setActive(false);
    dusk::GameObject* spawner = rt->createObject("PlayerSpawner");
    dusk::GameObject* marker = rt->createObject("Marker", spawner);
    marker->localPosition = glm::vec3(5, 0, 0);
    auto* spawning = spawner->addComponent<PlayerSpawning>();
    spawning->myplayer = templ;
    spawning->spawnposition = marker;
    player().spawning = spawner;
    frames(2);
    EXPECT_FALSE(player().respawnNotice->activeSelf()) << "the first player is not respawned";

    player().Damage(200);
    advance(1.3);
    ASSERT_EQ(spawner->childCount(), 2u);  // the marker and the new rig
    dusk::GameObject* fresh = spawner->child(1)->child(0);
    auto* next = fresh->getComponent<playercontroller>();
    ASSERT_TRUE(next);
    dusk::GameObject* notice = next->respawnNotice.get();
    EXPECT_TRUE(notice->activeInHierarchy());
    EXPECT_EQ(notice->find("Text")->getComponent<dusk::Text>()->text, "YOU ARE BACK IN THE FIGHT");
    EXPECT_FALSE(next->deathNotice->activeSelf());
    advance(2.0);
    EXPECT_LT(notice->find("Text")->getComponent<dusk::Text>()->fadeAlpha(), 0.5f);
    advance(1.0);
    EXPECT_FALSE(notice->activeSelf());
}

// A scripted scene that hides the rig while the player is dying does not keep the player
// half dead: the death goes on when the rig shows again.
TEST_F(Life, ADeathInterruptedByAHiddenRigStillEnds) {
    yard("NightSurvival");
    frames(2);
    player().Damage(200);
    advance(0.5);
    dusk::Ref<dusk::GameObject> rigRef = rig;
    rig->setActive(false);
    advance(3.0);
    EXPECT_EQ(GameManager::Instance().GameStatus, "");
    rig->setActive(true);
    advance(1.5);
    EXPECT_EQ(GameManager::Instance().GameStatus, "Loose");
    EXPECT_FALSE(rigRef);
}

}  // namespace
}  // namespace duskline
