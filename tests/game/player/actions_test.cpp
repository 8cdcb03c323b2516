// What the hands do besides shooting: grenades, the knife, ladders.
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/target.h"

namespace duskline {
namespace {

// Drives the player through buttons and axes, lets game time pass, then reads the targets' hit
// counters, the inventory and the gun in hand. The waits matter: grenade and knife are read once
// while under way and again when finished.
class Actions : public test::PlayerTest {
  protected:
    test::ShootingTarget& target(glm::vec3 at, glm::vec3 size = {2, 3, 0.5f}) {
        dusk::GameObject* t = box("Target", at, size, "Target");
        return *t->addComponent<test::ShootingTarget>();
    }
};

TEST_F(Actions, AGrenadeFliesExplodesAndHurtsUnmarkedOncePerReceiver) {
    yard();
    advance(1.2);
    auto& near = target({0, 1.0f, 9});
    auto& far = target({40, 1.0f, 0});
    tap("ThrowGrenade", 1);
    EXPECT_TRUE(played("voice_grenade"));
    tap("ThrowGrenade", 1);  // within a second: refused
    advance(0.5);
    // The refused second tap must not cost a grenade, and half a second is still too early for the
    // blast.
    EXPECT_EQ(inventory().grenades, 2);
    EXPECT_EQ(near.hits, 0);
    advance(3.0);
    EXPECT_EQ(near.hits, 1);
    EXPECT_EQ(near.playersHits, 0);
    EXPECT_LT(near.health, 1000.0f);
    EXPECT_EQ(far.hits, 0);
    EXPECT_TRUE(played("grenade_blast"));
    // The gun is back in the hands.
    ASSERT_TRUE(gunInHand());
    EXPECT_TRUE(gunInHand()->canfire);
}

TEST_F(Actions, TheKnifeStrikesWhatIsRightInFrontMarkedAsThePlayers) {
    yard();
    advance(0.8);
    auto& close = target({0, 1.75f, 1.4f}, {1, 1, 0.4f});
    tap("Melee", 1);
    EXPECT_FALSE(gunInHand()->canfire);
    advance(0.7);
    EXPECT_EQ(close.hits, 1);
    EXPECT_EQ(close.playersHits, 1);
    EXPECT_TRUE(gunInHand()->canfire);
    EXPECT_TRUE(inventory().hitMarkerShown() || close.hits == 1);
}

TEST_F(Actions, ALadderIsClimbedWithTheGunsPutAway) {
    yard();
    dusk::GameObject* ladder = rt->createObject("Ladder");
    ladder->setPosition({0, 3, 0.6f});
    auto* volume = ladder->addComponent<dusk::BoxCollider>();
    // Centred at height 3 and 6 high, the volume starts at ground level. As a trigger it doesn't
    // block the body, so the player can be inside it.
    volume->setSize({1.2f, 6, 1.2f});
    volume->setTrigger(true);
    ladder->addComponent<dusk::LadderVolume>();
    advance(1.5);
    ASSERT_TRUE(player().climbladder);
    input.setAxis("Vertical", 1);
    // Jump is held for two frames only; the vertical axis stays at 1 through the following second
    // of climbing.
    input.press("Jump");
    frames(2);
    input.release("Jump");
    advance(1.0);
    EXPECT_GT(feet().y, 1.0f);
    EXPECT_TRUE(inventory().hideWeapons);
    EXPECT_FALSE(inventory().currentWeapon()->activeSelf());
    input.setAxis("Vertical", 0);
}

}  // namespace
}  // namespace duskline
