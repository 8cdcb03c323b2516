// The player's body: walking, running and its gate, jumping and its block, crouching and
// head room, fall damage, ladders.
#include "tests/game/player/player_fixture.h"

namespace duskline {
namespace {

class Movement : public test::PlayerTest {};

TEST_F(Movement, WalksAtWalkingSpeedAndRunsOnlyForwardAndStanding) {
    struct Case {
        const char* name;
        float h, v;
        bool run, crouch;
        float speed;  // units per second expected
    };
    const Case cases[] = {
        {"walk forward", 0, 1, false, false, 4},
        {"run forward", 0, 1, true, false, 8},
        {"run held while strafing", 1, 0, true, false, 4},
        {"run held walking backwards", 0, -1, true, false, 4},
        {"run held crouched", 0, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        yard();
        frames(10);  // settle on the floor
        if (c.crouch) {
            input.press("Crouch");
            frames(1);
            input.release("Crouch");
            frames(1);
            ASSERT_TRUE(player().crouching);
        }
        input.setAxis("Horizontal", c.h);
        input.setAxis("Vertical", c.v);
        if (c.run) input.press("Fire2");
        advance(0.5);
        const glm::vec3 from = feet();
        advance(1.0);
        const glm::vec3 moved = feet() - from;
        EXPECT_NEAR(glm::length(glm::vec2(moved.x, moved.z)), c.speed, c.speed * 0.1f);
        EXPECT_EQ(player().running, c.speed == 8.0f);
        input.releaseSource(dusk::InputSource::Direct);
    }
}

TEST_F(Movement, JumpGivesTheUpwardSpeedAndBlocksTheNextJumpAfterLanding) {
    yard();
    advance(1.5);  // past the first jump time
    input.press("Jump");
    frames(1);
    EXPECT_FLOAT_EQ(player().moveDirection.y, player().jumpHeight);
    // Held on: it lands, and no second jump starts within 1.5 s of leaving the ground.
    double landed = -1, second = -1;
    bool wasGrounded = false;
    for (int i = 0; i < 300 && second < 0; ++i) {
        frames(1);
        const bool grounded = player().controller->isGrounded();
        if (grounded && !wasGrounded && landed < 0 && i > 2) landed = rt->time().time;
        if (landed >= 0 && player().moveDirection.y == player().jumpHeight && !grounded)
            second = rt->time().time;
        wasGrounded = grounded;
    }
    ASSERT_GE(landed, 0.0);
    ASSERT_GE(second, 0.0);
    EXPECT_GE(second - landed, 1.45);
}

TEST_F(Movement, CrouchNeedsHeadRoomBothWays) {
    yard();
    frames(10);
    auto tapCrouch = [&] {
        input.press("Crouch");
        frames(1);
        input.release("Crouch");
        frames(1);
    };
    // Under a bar 1.5 above the floor: no crouching down there.
    dusk::GameObject* bar = box("Bar", {0, 1.6f, 0}, {3, 0.2f, 3});
    frames(2);
    tapCrouch();
    EXPECT_FALSE(player().crouching);
    // Away from it, down; back under it (crouched, it fits), no standing up.
    bar->setPosition({0, 1.6f, 10});
    frames(2);
    tapCrouch();
    ASSERT_TRUE(player().crouching);
    advance(0.5);
    EXPECT_NEAR(player().controller->height(), 1.0f, 1e-4f);
    bar->setPosition({0, 1.6f, 0});
    frames(2);
    tapCrouch();
    EXPECT_TRUE(player().crouching);
    bar->setPosition({0, 1.6f, 10});
    frames(2);
    tapCrouch();
    EXPECT_FALSE(player().crouching);
}

TEST_F(Movement, LongFallsHurtOnlyWithFallDamage) {
    struct Case {
        float falldamage;
        bool hurt;
    };
    for (const Case c : {Case{0.0f, false}, Case{5.0f, true}}) {
        yard("PlayerYard", {0, 60, 0});
        player().falldamage = c.falldamage;
        float air = 0;
        for (int i = 0; i < 600 && !player().controller->isGrounded(); ++i) {
            frames(1);
            air = std::max(air, player().airTime);
        }
        frames(2);
        ASSERT_GT(air, 2.0f);
        if (c.hurt)
            EXPECT_NEAR(player().hitpoints, std::max(0.0f, 100.0f - air * c.falldamage * 2.0f),
                        1.0f);
        else
            EXPECT_EQ(player().hitpoints, 100.0f);
    }
}

}  // namespace
}  // namespace duskline

namespace duskline {
namespace {

class Look : public test::PlayerTest {};

TEST_F(Look, MouseMotionIsNotClampedSticksTurnAtARateAndPitchStopsAtItsLimits) {
    yard();
    frames(2);
    dusk::LookRotator& look = *playerObject()->getComponent<dusk::LookRotator>();
    auto& pitch = *look.pitchRotator;
    // A flick of 10 units in one frame turns ten times as far as an axis of 1 could.
    const float before = look.yaw;
    input.addLookMotion({10.0f, 0.0f});
    frames(1);
    EXPECT_NEAR(look.yaw - before, 10.0f * look.normalSens * look.degreesPerUnit, 1e-3f);
    // Aiming turns at the aiming speed; the inverted look turns the vertical motion round.
    input.press("Aim");
    input.setAxisInverted("Mouse Y", true);
    const float p0 = pitch.pitch;
    input.addLookMotion({0.0f, 2.0f});
    frames(1);
    EXPECT_NEAR(pitch.pitch - p0, -2.0f * look.aimSens * look.degreesPerUnit, 1e-3f);
    input.release("Aim");
    input.setAxisInverted("Mouse Y", false);
    // A full stick for one second turns degreesPerSecond x the speed, whatever the frames.
    const float y0 = look.yaw;
    input.setAxis("Look X", 1.0f);
    advance(0.5, 1.0f / 30.0f);
    advance(0.5, 1.0f / 120.0f);
    input.setAxis("Look X", 0.0f);
    float turned = std::fmod(look.yaw - y0 + 720.0f, 360.0f);
    EXPECT_NEAR(turned, std::fmod(look.degreesPerSecond * look.normalSens, 360.0f), 3.0f);
    // Far up: held at the limit.
    input.addLookMotion({0.0f, 500.0f});
    frames(1);
    EXPECT_EQ(pitch.pitch, look.maxPitch);
}

}  // namespace
}  // namespace duskline
