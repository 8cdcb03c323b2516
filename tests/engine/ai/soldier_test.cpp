// Soldiers in small yards built in code: they find each other round walls, shoot only along
// clear rays, reload and take cover, answer marked and unmarked hits, die, leave a body and
// are removed; explosions hurt everyone near.
#include <glm/geometric.hpp>
#include <vector>

#include "engine/ai/soldier_figure.h"
#include "engine/core/hit.h"
#include "engine/core/runtime.h"
#include "engine/physics/ragdoll.h"
#include "tests/engine/ai/ai_test_support.h"
#include "tests/engine/physics/figure_fixture.h"

namespace dusk::test {
namespace {

// Records what the soldiers tell the game.
struct ProbeHooks : SoldierHooks {
    // Holds copies of the name and health as they stood at the callback, not a pointer, so an
    // entry can still be checked after its soldier is removed.
    struct Hit {
        std::string who;
        float health;
        bool byPlayer;
    };
    std::vector<Hit> hits;
    std::vector<std::string> removals;
    // Null until a test sets it, and the soldiers are then offered no player to fight.
    GameObject* player = nullptr;
    void damaged(Soldier& s, bool byPlayer) override {
        hits.push_back({s.object().name, s.health, byPlayer});
    }
    void removed(Soldier& s) override { removals.push_back(s.object().name); }
    GameObject* playerTarget(const Soldier&) override { return player; }
};

class SoldierTest : public AiTest {
  protected:
    void SetUp() override {
        AiTest::SetUp();
        rt->context().setSoldierHooks(&hooks);
    }
    void TearDown() override {
        rt->context().setSoldierHooks(nullptr);
        AiTest::TearDown();
    }
    ProbeHooks hooks;
};

// The wall spans x = -20 to 12 and both soldiers stand at x = -6, so the straight line between
// them is blocked and one has to walk round the open end before a shot can land.
TEST_F(SoldierTest, OpponentsFindEachOtherRoundAWallAndFightToADeath) {
    floor();
    box("Wall", {-4, 1.5f, 0}, {32, 3, 1});  // open past x = 12
    Soldier* a = soldier("A", {-6, 0, -8}, kEnemySide);
    Soldier* b = soldier("B", {-6, 0, 8}, kPlayerSide);
    frames(10);
    EXPECT_FALSE(a->targetInSight()) << "seen through the wall";
    EXPECT_EQ(a->state(), SoldierState::Patrol);

    bool engaged = false;
    // At most 2400 frames, 40 s at 60 a second. The loop stops on the frame someone dies, so the
    // checks below see the body before the soldier's object is removed.
    for (int i = 0; i < 60 * 40 && a->alive() && b->alive(); ++i) {
        frames(1);
        engaged = engaged || a->state() == SoldierState::Engage;
    }
    EXPECT_TRUE(engaged);
    // Fails when both live and also when both are dead: exactly one must survive.
    ASSERT_NE(a->alive(), b->alive()) << "nobody died in 40 s";
    EXPECT_GT(Soldier::stats().hits, 0);
    EXPECT_EQ(Soldier::stats().blockedHits, 0);
    EXPECT_LT(Soldier::stats().longestStuck, 10.0);

    Soldier* dead = a->alive() ? b : a;
    // Copied now because the object is gone after the 2.1 s below; from there on only the name may
    // be used, not the pointer.
    const std::string name = dead->object().name;
    EXPECT_EQ(dead->state(), SoldierState::Die);
    ASSERT_NE(rt->find("Soldier_Ragdoll"), nullptr);
    EXPECT_TRUE(hooks.removals.empty());
    advance(2.1);
    EXPECT_EQ(hooks.removals, std::vector<std::string>{name});
    EXPECT_EQ(rt->find(name), nullptr);
    EXPECT_NE(rt->find("Soldier_Ragdoll"), nullptr) << "the body stays";
}

// Out of sight and far away, a target is come at from the soldier's own side rather than
// straight down the line between them, so a group closing in spreads into a pincer.
TEST_F(SoldierTest, AFarTargetIsComeAtFromTheSide) {
    box("Field", {0, -0.5f, 0}, {100, 1, 100});
    Soldier* a = soldier("A", {0, 0, -35}, kEnemySide);
    Soldier* b = soldier("B", {0, 0, 35}, kPlayerSide);
    b->runSpeed = 0.0f;  // waits where it is
    frames(10);
    ASSERT_EQ(a->state(), SoldierState::Patrol);
    frames(60 * 3);
    ASSERT_FALSE(a->targetInSight());
    EXPECT_GT(a->object().position().z, -27.0f) << "it set out";
    // Straight at it would keep x at 0.
    EXPECT_GT(std::abs(a->object().position().x), 1.0f);
}

TEST_F(SoldierTest, AnEmptyMagazineSendsItToCoverOrToAReloadInTheOpen) {
    struct Case {
        const char* name;
        bool crate;
        SoldierState expected;
    };
    // Each case gets its own scene and cleared counters; the statistics are shared by all soldiers
    // and would otherwise carry over from the case before.
    for (const Case& c : {Case{"open yard", false, SoldierState::Reload},
                          Case{"crate near", true, SoldierState::TakeCover}}) {
        SCOPED_TRACE(c.name);
        scene = &rt->createEmptyScene("Yard");
        Soldier::stats().clear();
        floor();
        // The crate fills z = -4.5 to -3.5, between the shooter at z = -2 and the mark at z = -14.
        if (c.crate) box("Crate", {0, 0.75f, -4}, {3, 1.5f, 1});
        Soldier* shooter = soldier("Shooter", {0, 0, -2}, kEnemySide);
        shooter->magazine = 2;
        shooter->inaccuracy = 0;
        shooter->damage = 1;
        Soldier* mark = soldier("Mark", {0, 0, -14}, kPlayerSide);
        mark->fireRate = 0;  // only stands there
        SoldierState seen = SoldierState::Idle;
        // Polled frame by frame, up to 4 s, because the state may pass quickly. Stopping at its
        // first appearance also catches the magazine while it is still empty.
        for (int i = 0; i < 240 && seen != c.expected; ++i) {
            frames(1);
            seen = shooter->state();
        }
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(shooter->roundsLeft(), 0);
        // Either way it ends with a full magazine.
        for (int i = 0; i < 60 * 8 && shooter->roundsLeft() == 0; ++i) frames(1);
        // The loop above ends at the first count other than 0, so finding 2 here shows that the
        // magazine fills in one go and not round by round.
        EXPECT_EQ(shooter->roundsLeft(), 2);
        if (c.crate) {
            // Crouched on the near side of the crate, away from the mark.
            EXPECT_NEAR(shooter->object().position().z, -3.0f, 0.8f);
        }
    }
}

// Health runs 100, 90 (half of 20 through the shield), 70 (full from behind), 50 (full, blocking
// switched off), then -10 after the 60 hit. It is not held at 0.
TEST_F(SoldierTest, HitsAreMarkedShieldsStopHalfFromTheFrontAndDeathIsFinal) {
    floor();
    Soldier* s = soldier("S", {0, 0, 0}, kEnemySide);
    s->health = s->maxHealth = 100;
    s->shield = true;
    const glm::vec3 front = s->object().position() + s->object().forward() * 5.0f;
    const glm::vec3 behind = s->object().position() - s->object().forward() * 5.0f;
    s->takeDamage(20, false, &front);
    EXPECT_FLOAT_EQ(s->health, 90);
    s->takeDamage(20, false, &behind);
    EXPECT_FLOAT_EQ(s->health, 70);
    s->shieldsBlock = false;
    s->takeDamage(20, false, &front);
    EXPECT_FLOAT_EQ(s->health, 50);

    sendHit(&s->object(), 60.0f, HitSource::Player);
    EXPECT_EQ(s->state(), SoldierState::Die);
    sendMessage(&s->object(), "Damage", 5.0f);  // a body is hit again
    // Three direct calls, one marked hit and one plain message. The hit on the body is reported
    // too, although it changes nothing.
    ASSERT_EQ(hooks.hits.size(), 5u);
    EXPECT_FALSE(hooks.hits[2].byPlayer);
    EXPECT_TRUE(hooks.hits[3].byPlayer);
    EXPECT_FLOAT_EQ(hooks.hits[3].health, -10);
    EXPECT_FLOAT_EQ(hooks.hits[4].health, -10) << "a dead soldier takes no more damage";
}

TEST_F(SoldierTest, ExplosionsHurtSoldiersAndThePlayerNearTheBlastOnly) {
    floor();
    Soldier* near = soldier("Near", {0, 0, 0}, kEnemySide);
    Soldier* ally = soldier("Ally", {2, 0, 0}, kPlayerSide);
    Soldier* far = soldier("Far", {15, 0, 0}, kEnemySide);
    for (Soldier* s : {near, ally, far}) s->health = s->maxHealth = 100;
    frames(2);
    explode(rt->context(), {0, 1, 0}, 5.0f, 50.0f);
    EXPECT_LT(near->health, 100);
    EXPECT_LT(ally->health, 100);
    EXPECT_LT(near->health, ally->health) << "less with distance";
    EXPECT_FLOAT_EQ(far->health, 100);
    for (const auto& h : hooks.hits) EXPECT_FALSE(h.byPlayer);
}

TEST_F(SoldierTest, EnemiesTargetThePlayerOnlyWhileTheGameAllows) {
    floor();
    GameObject* player = box("Player", {0, 0.9f, -10}, {0.8f, 1.8f, 0.8f});
    Soldier* s = soldier("S", {0, 0, 0}, kEnemySide);
    hooks.player = player;
    frames(20);
    EXPECT_EQ(s->target(), player);
    EXPECT_TRUE(s->targetInSight());
    // The hook is asked again while the soldier runs, so a target already taken is dropped once
    // the game stops offering it.
    hooks.player = nullptr;  // the battle ended
    frames(20);
    EXPECT_EQ(s->target(), nullptr);
    EXPECT_FALSE(s->targetInSight());
}

TEST_F(SoldierTest, TheFigureFlashesAndStreaksOnEachShot) {
    floor();
    Soldier* s = soldier("S", {0, 0, 0}, kEnemySide);
    GameObject* fig = scene->createObject("Figure", &s->object());
    // The parts exist before the component is added, so they are there whenever it looks for them.
    for (const char* part : {"LegL", "LegR", "ArmL", "ArmR", "Flash", "Tracer"})
        scene->createObject(part, fig);
    auto* figure = fig->addComponent<SoldierFigure>();
    Soldier* mark = soldier("Mark", {0, 0, 12}, kPlayerSide);
    mark->fireRate = 0;
    bool flashed = false, streaked = false;
    // The flash and the streak may show for a few frames only, so both are sampled on each frame
    // and remembered.
    for (int i = 0; i < 120; ++i) {
        frames(1);
        flashed = flashed || figure->flashShown();
        streaked = streaked || figure->tracerShown();
    }
    EXPECT_GT(Soldier::stats().shots, 0);
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(streaked);
}

// A target seen, then hidden by a wall at the place it was seen, gets a grenade lobbed over
// the wall to that place; the next waits for the cooldown, and the stock runs out.
TEST_F(SoldierTest, AGrenadeGoesOverTheCoverOfATargetJustLostOnlyAfterTheCooldown) {
    floor();
    GameObject* wall = box("Wall", {0, 1.25f, 0}, {12, 2.5f, 0.6f});
    wall->setActive(false);
    GameObject* tmpl = scene->createObject("GrenadeTemplate");
    tmpl->addComponent<SphereCollider>()->setRadius(0.06f);
    tmpl->addComponent<Rigidbody>()->setDrag(0.1f);
    tmpl->setActive(false);

    Soldier* a = soldier("A", {0, 0, -12}, kEnemySide);
    a->grenade = tmpl;
    a->grenadeCooldown = 6.0f;
    a->fireRate = 0;  // the grenade is the only thing it sends, from where it stands
    a->runSpeed = a->walkSpeed = 0;
    Soldier* b = soldier("B", {0, 0, 3}, kPlayerSide);
    b->fireRate = 0;
    b->runSpeed = b->walkSpeed = 0;
    advance(6.2);  // past the first cooldown, in sight all the while
    ASSERT_TRUE(a->targetInSight());
    EXPECT_EQ(Soldier::stats().grenadesThrown, 0) << "no grenade at a lone target in sight";

    auto hideFor = [&](double seconds) {
        wall->setActive(true);
        advance(seconds);
        wall->setActive(false);
    };
    hideFor(1.5);
    ASSERT_EQ(Soldier::stats().grenadesThrown, 1) << "no throw over the wall";
    EXPECT_FALSE(a->targetInSight());
    const double first = a->lastGrenadeTime();
    advance(2.5);  // flies and rolls to a stop
    GameObject* thrown = nullptr;
    for (const auto& o : scene->roots())
        if (o.get() != tmpl && o->activeSelf() && o->getComponent<Rigidbody>()) thrown = o.get();
    ASSERT_NE(thrown, nullptr);
    EXPECT_LT(glm::distance(thrown->position(), glm::vec3(0, 0, 3)), 2.5f)
        << "landed at " << thrown->position().x << ", " << thrown->position().z;

    advance(0.5);  // seen again, then lost again within the cooldown
    hideFor(1.5);
    EXPECT_EQ(Soldier::stats().grenadesThrown, 1) << "thrown within the cooldown";
    advance(0.5);
    hideFor(2.0);  // past the cooldown now
    EXPECT_EQ(Soldier::stats().grenadesThrown, 2);
    EXPECT_GE(a->lastGrenadeTime() - first, 6.0);
    EXPECT_EQ(a->grenadesLeft(), 0);
    advance(7.0);
    hideFor(2.0);
    EXPECT_EQ(Soldier::stats().grenadesThrown, 2) << "more than its stock";
}

// Two opponents in sight a few metres apart draw a grenade between them, but not while one
// of the thrower's own side stands near them.
TEST_F(SoldierTest, AGroupInSightDrawsAGrenadeUnlessItWouldHurtItsOwnSide) {
    floor();
    GameObject* tmpl = scene->createObject("GrenadeTemplate");
    tmpl->addComponent<SphereCollider>()->setRadius(0.06f);
    tmpl->addComponent<Rigidbody>();
    tmpl->setActive(false);
    auto still = [](Soldier* s) {
        s->fireRate = 0;
        s->runSpeed = s->walkSpeed = 0;
        return s;
    };
    Soldier* a = still(soldier("A", {0, 0, -12}, kEnemySide));
    a->grenade = tmpl;
    a->grenadeCooldown = 1.0f;
    still(soldier("B", {-1, 0, 4}, kPlayerSide));
    still(soldier("C", {1.5f, 0, 4}, kPlayerSide));
    Soldier* ally = still(soldier("D", {4, 0, 7}, kEnemySide));
    advance(2.5);
    EXPECT_EQ(Soldier::stats().grenadesThrown, 0) << "thrown near its own side";
    rt->destroy(&ally->object());
    advance(1.5);
    ASSERT_EQ(Soldier::stats().grenadesThrown, 1);
    EXPECT_LT(glm::distance(a->lastGrenadeSpot(), glm::vec3(0.25f, 0, 4)), 1.0f);
}

TEST_F(SoldierTest, BadValuesInASceneAreNamed) {
    Soldier s;
    s.maxHealth = 0;
    s.fireRate = -1;
    // NaN compares false with everything, so a plain "below 0" check would let it through.
    s.sightRange = std::nanf("");
    s.magazine = 0;
    std::vector<std::string> problems;
    s.validate(problems);
    // One problem for each bad field, in the order set above. The NaN entry, problems[2], is
    // counted but its wording is not compared.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_EQ(problems[0], "maxHealth 0.000000 must be above 0");
    EXPECT_EQ(problems[1], "fireRate -1.000000 must be 0 or more");
    EXPECT_EQ(problems[3], "magazine 0 must be 1 or more");
}

// A soldier whose figure has a skeleton and a ragdoll, as a skinned soldier's prefab has.
class RagdollSoldierTest : public SoldierTest {
  protected:
    Soldier* fallingSoldier(const char* name, glm::vec3 at) {
        Soldier* s = soldier(name, at, kEnemySide);
        GameObject* f = scene->createObject("Figure", &s->object());
        addSkeleton(*f);
        f->addComponent<SoldierFigure>();
        f->addComponent<Ragdoll>();
        return s;
    }
    static std::vector<Ragdoll*> bodies(Runtime& rt) {
        std::vector<Ragdoll*> out;
        rt.forEachActiveObject([&](GameObject& o) {
            if (o.name == "Soldier_Ragdoll") out.push_back(o.getComponent<Ragdoll>());
            return true;
        });
        return out;
    }
};

TEST_F(RagdollSoldierTest, TheKillingHitThrowsTheBodyItsWayAndAtTheRemovalItLiesStill) {
    struct Case {
        const char* what;
        void (*kill)(Runtime& rt, Soldier& s);
    };
    // Both from in front of it (+z): the body goes back (-z).
    const Case cases[] = {
        {"the player's bullet",
         [](Runtime&, Soldier& s) {
             sendHit(&s.object(), 500, HitSource::Player,
                     {HitImpact::Kind::Point, {0, 1.35f, 0.4f}, {0, 0, -10}});
         }},
        {"an explosion",
         [](Runtime& rt, Soldier&) {
             explode(rt.context(), {0, 0.3f, 1.5f}, 4, 500);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        floor();
        Soldier* s = fallingSoldier("A", {0, 0, 0});
        frames(2);
        c.kill(*rt, *s);
        ASSERT_FALSE(s->alive());
        GameObject* body = rt->find("Soldier_Ragdoll");
        ASSERT_NE(body, nullptr);
        Ragdoll* r = body->getComponent<Ragdoll>();
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(r->simulating());
        GameObject* head = body->find("Root/Hips/Spine/Chest/Neck/Head");
        advance(1.9);
        EXPECT_LT(head->position().z, -0.5f) << "it fell the wrong way";
        EXPECT_LT(head->position().y, 0.5f) << "it is not down";
        EXPECT_TRUE(r->simulating());
        EXPECT_TRUE(hooks.removals.empty());
        advance(0.2);
        EXPECT_EQ(hooks.removals, std::vector<std::string>{"A"});
        EXPECT_FALSE(r->simulating());
        const glm::vec3 lying = head->position();
        advance(1.0);
        EXPECT_EQ(rt->find("Soldier_Ragdoll"), body) << "the body stays";
        EXPECT_EQ(head->position(), lying);
        EXPECT_EQ(scene->system<PhysicsScene>()->world().jointCount(), 0u);
        rt->destroy(body);
        rt->destroy(rt->find("Floor"));
        hooks.removals.clear();
        frames(1);
    }
}

TEST_F(RagdollSoldierTest, AtMostSixFallAtOnceAndTheOldestIsStoppedFirst) {
    floor();
    std::vector<Soldier*> soldiers;
    for (int i = 0; i < 8; ++i)
        soldiers.push_back(fallingSoldier(("S" + std::to_string(i)).c_str(), {i * 2.0f - 8, 0, 0}));
    frames(2);
    for (Soldier* s : soldiers) {
        s->takeDamage(500, false);
        frames(1);
    }
    const std::vector<Ragdoll*> all = bodies(*rt);
    ASSERT_EQ(all.size(), 8u);
    int falling = 0;
    for (Ragdoll* r : all) falling += r->simulating();
    EXPECT_EQ(falling, 6);
    // Made in the order of death, the first two are the ones stopped.
    EXPECT_FALSE(all[0]->simulating());
    EXPECT_FALSE(all[1]->simulating());
    EXPECT_TRUE(all[7]->simulating());
    EXPECT_EQ(scene->system<PhysicsScene>()->world().jointCount(), 6u * 10u);
}

}  // namespace
}  // namespace dusk::test
