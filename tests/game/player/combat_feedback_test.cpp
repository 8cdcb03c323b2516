// What the player feels of the fight, driven by the controls and by real soldiers' shots: the
// hit and kill markers with their ticks, the arc that points at the shooter, the reddened
// edges at low health and the battles' kill feed.
#include "game/player/combat_feedback.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/ai/soldier.h"
#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

class CombatFeedbackTest : public test::PlayerTest {
  protected:
    // The battle's soldier standing still at `at` (on a block, so the player's level shot
    // meets its chest even when it ducks), with `health` and its gun as given.
    dusk::Soldier& soldier(const char* tag, glm::vec3 at, float health, float fireRate = 0.0f,
                           float damage = 0.0f) {
        box("Block", {at.x, at.y * 0.5f - 0.01f, at.z}, {1.2f, std::max(at.y, 0.02f), 1.2f});
        // Made under a marker at its place: its capsule starts where it stands.
        dusk::GameObject* spot = rt->createObject("Spot");
        spot->setPosition(at);
        dusk::GameObject* o =
            dusk::instantiatePrefab(*rt->activeScene(), "battle/Soldier", spot, rt->assets());
        EXPECT_TRUE(o);
        o->tag = tag;
        auto* s = o->getComponent<dusk::Soldier>();
        s->maxHealth = s->health = health;
        s->fireRate = fireRate;
        s->damage = damage;
        s->inaccuracy = 0.0f;
        s->runSpeed = s->walkSpeed = 0.0f;  // it ducks when hit, but stays in the sights
        return *s;
    }
    CombatFeedback& feedback() { return *playerObject()->getComponent<CombatFeedback>(); }
    dusk::GameObject* hud(const char* path) { return rig->find(std::string("HUD/") + path); }
    // Aims down the sights (the hip's spread may miss at 8 m), fires one shot by the
    // controls and lets it land.
    void shoot(double landing = 0.6) {
        input.press("Aim");
        advance(0.8);
        tap("Fire1", 2);
        advance(landing);
        input.release("Aim");
    }
    int plays(const std::string& clip) const {
        int n = 0;
        for (const auto& p : dusk::Audio(rt->context()).plays()) n += p.clip == clip;
        return n;
    }
    // The view's heading, degrees clockwise from the world's +z.
    float heading(const dusk::GameObject& o) const {
        const glm::vec3 f = o.rotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

TEST_F(CombatFeedbackTest, AHitTicksAndMarksTheCrosshairAndAKillMarksItHarder) {
    yard();
    advance(1.2);  // the gun drawn
    dusk::Soldier& s = soldier("Enemy1", {0, 0.9f, 8}, 1000.0f);
    shoot();
    EXPECT_EQ(feedback().hitsFelt(), 1);
    EXPECT_TRUE(played("hit_marker"));
    EXPECT_FALSE(played("kill_marker"));
    EXPECT_FALSE(feedback().killMarkerShown());

    s.health = 1.0f;  // the next shot kills
    shoot(0.05);
    EXPECT_TRUE(played("kill_marker"));
    EXPECT_EQ(feedback().killsFelt(), 1);
    ASSERT_TRUE(hud("KillMarker"));
    EXPECT_TRUE(hud("KillMarker")->activeSelf());
    advance(1.0);
    EXPECT_FALSE(hud("KillMarker")->activeSelf()) << "a kill's marker is a moment's";

    // A shot into the body is no hit.
    const int before = feedback().hitsFelt();
    shoot();
    EXPECT_EQ(feedback().hitsFelt(), before);
}

TEST_F(CombatFeedbackTest, TheArcPointsAtTheSoldierWhoseShotHurt) {
    struct Case {
        glm::vec3 at;
        float angle;  // degrees clockwise from straight ahead
    };
    const Case cases[] = {{{9, 0, 0}, 90}, {{-9, 0, 0}, -90}, {{0, 0, 12}, 0}, {{6, 0, -6}, 135}};
    yard();
    advance(0.5);
    ASSERT_FALSE(feedback().indicatorShown());
    dusk::GameObject* last = nullptr;
    for (const Case& c : cases) {
        if (last) rt->destroy(last->parent());
        player().hitpoints = 100.0f;
        last = &soldier("Enemy1", c.at, 1000.0f, 2.0f, 1.0f).object();
        for (int i = 0; i < 300 && player().hitpoints >= 100.0f; ++i) frames(1);
        ASSERT_LT(player().hitpoints, 100.0f) << "shot from " << c.at.x << "," << c.at.z;
        EXPECT_TRUE(feedback().indicatorShown());
        EXPECT_NEAR(feedback().indicatorAngle(), c.angle, 4.0f) << c.at.x << "," << c.at.z;
        dusk::GameObject* arc = hud("DamageIndicator");
        ASSERT_TRUE(arc && arc->activeInHierarchy());
    }
    rt->destroy(last->parent());
    advance(2.0);
    EXPECT_FALSE(feedback().indicatorShown()) << "the arc fades when the shooting stops";
}

TEST_F(CombatFeedbackTest, TheEdgesRedderAsHealthRunsLow) {
    yard();
    advance(0.5);
    dusk::GameObject* edge = hud("LowHealth");
    ASSERT_TRUE(edge);
    frames(2);
    EXPECT_FALSE(edge->activeSelf());
    player().hitpoints = 50.0f;
    frames(2);
    EXPECT_FALSE(edge->activeSelf());
    player().hitpoints = 30.0f;
    frames(2);
    ASSERT_TRUE(edge->activeSelf());
    const float some = edge->child(0)->getComponent<dusk::Image>()->fadeAlpha();
    player().hitpoints = 10.0f;
    frames(2);
    const float more = edge->child(0)->getComponent<dusk::Image>()->fadeAlpha();
    EXPECT_GT(some, 0.0f);
    EXPECT_GT(more, some);
}

TEST_F(CombatFeedbackTest, ABattleKillGoesIntoTheFeedWithTheGunForAWhile) {
    yard("BoxP5");
    advance(1.2);
    soldier("Enemy2", {0, 0.9f, 8}, 1.0f);
    shoot();
    EXPECT_EQ(feedback().killsFelt(), 1);
    dusk::GameObject* feed = hud("KillFeed");
    ASSERT_TRUE(feed);
    ASSERT_EQ(feedback().feedLines().size(), 1u);
    EXPECT_EQ(feedback().feedLines()[0], "You  [Pistol]  Enemy gunner");
    EXPECT_TRUE(feed->activeInHierarchy());
    EXPECT_EQ(feed->child(0)->getComponentInChildren<dusk::Text>()->text,
              "You  [Pistol]  Enemy gunner");
    advance(7.0);
    EXPECT_TRUE(feedback().feedLines().empty()) << "the line goes after a while";
    EXPECT_FALSE(feed->activeSelf());
}

// The player says "Enemy down." on his own kills, once for kills in quick succession.
TEST_F(CombatFeedbackTest, AKillOfThePlayersOwnIsCalledOutAtMostOnceInTwoSeconds) {
    yard();
    advance(1.2);
    dusk::Soldier* s = &soldier("Enemy1", {0, 0.9f, 8}, 1000.0f);
    shoot();
    EXPECT_EQ(plays("voice_enemy_down"), 0) << "a hit is no kill";
    s->health = 1.0f;
    shoot(0.05);
    ASSERT_EQ(feedback().killsFelt(), 1);
    EXPECT_EQ(plays("voice_enemy_down"), 1);
    // A second kill a second later stays silent; one after the gap is called again.
    const double gaps[] = {0.0, 2.2};
    int expected = 1;
    for (double gap : gaps) {
        rt->destroy(s->object().parent());
        frames(1);
        s = &soldier("Enemy1", {0, 0.9f, 8}, 1.0f);
        advance(gap);
        shoot(0.05);
        expected += gap > 0.0 ? 1 : 0;
        EXPECT_EQ(plays("voice_enemy_down"), expected) << "after " << gap << " s";
    }
    EXPECT_EQ(feedback().killsFelt(), 3);
}

// Shot dead by a soldier to his right, the falling view turns to face him within its first
// moments and the notice names him by the kill feed's name; the fall goes on as before.
TEST_F(CombatFeedbackTest, TheDeathViewTurnsToTheKillerAndNamesHim) {
    yard();
    advance(0.5);
    dusk::GameObject* camera = player().mycamera.get();
    ASSERT_TRUE(camera);
    const float before = heading(*camera);
    soldier("Enemy2", {9, 0, 0}, 1000.0f, 2.0f, 150.0f);
    for (int i = 0; i < 300 && player().once; ++i) frames(1);
    ASSERT_FALSE(player().once) << "the soldier did not kill the player";
    frames(1);
    dusk::GameObject* notice = player().deathNotice.get();
    ASSERT_TRUE(notice && notice->activeInHierarchy());
    EXPECT_EQ(notice->find("Cause")->getComponent<dusk::Text>()->text, "Shot by Enemy gunner");
    EXPECT_NEAR(heading(*camera), before, 10.0f) << "the turn is quick, not a cut";
    advance(0.45);
    EXPECT_NEAR(heading(*camera), 90.0f, 4.0f) << "facing the shooter";
    const float height = camera->localPosition.y();
    advance(0.6);
    EXPECT_NEAR(heading(*camera), 90.0f, 4.0f) << "he stays in view while the body falls";
    EXPECT_LT(camera->localPosition.y(), height) << "the fall goes on";
    advance(0.3);
    dusk::GameObject* view = rt->find("FallenView");
    ASSERT_TRUE(view) << "the death sequence ended as before";
    EXPECT_NEAR(heading(*view), 90.0f, 4.0f);
}

TEST_F(CombatFeedbackTest, AStoryKillIsMarkedButFedNowhere) {
    yard("NightSurvival");
    advance(1.2);
    soldier("Enemy2", {0, 0.9f, 8}, 1.0f);
    shoot();
    EXPECT_EQ(feedback().killsFelt(), 1);
    EXPECT_TRUE(feedback().feedLines().empty());
    EXPECT_FALSE(hud("KillFeed")->activeSelf());
}

}  // namespace
}  // namespace duskline
