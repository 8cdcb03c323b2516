// Headless, an input script's fingers work the on-screen controls through the session's own
// pointer: a finger held on the touch rig's FIRE button holds "Fire1" and fires the gun.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/session.h"
#include "engine/core/files.h"
#include "engine/ui_draw/canvas.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "game/player/generic_shooter.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

TEST(SessionTouch, AFingerOnAnOnScreenButtonHoldsItsButton) {
    registerComponents();
    const dusk::test::TempDir dir("duskline-touch");
    const auto& data = dir.path();
    Options o;
    o.headless = true;
    o.platform = "phone";
    o.guns = {0, 2};
    {
        Session session(o, DUSKLINE_ASSETS_DIR, data, std::nullopt);
        ASSERT_EQ(session.start("BoxP5"), 0);
        session.rt.runFrames(2);
        // Where the button is drawn, as a person sees it.
        dusk::GameObject* player = session.rt.findWithTag("Player");
        ASSERT_TRUE(player);
        dusk::GameObject* fire = player->parent()->find("Touch/CF2/Controls/Buttons/Fire");
        ASSERT_TRUE(fire);
        glm::vec2 at{0.0f};
        for (const auto& el : dusk::layoutCanvas(session.rt, 1280, 720).elements)
            if (el.object == fire) at = el.rect.min + el.rect.size * 0.5f;
        char text[160];
        std::snprintf(text, sizeof text, "0.1 touchdown 2 %.0f %.0f\n0.6 touchup 2 %.0f %.0f\n",
                      at.x, at.y, at.x, at.y);
        auto script = dusk::InputScript::parse(text, "touch.txt");
        ASSERT_TRUE(script);
        session.script = std::move(*script);
        session.rt.runFor(0.3);
        EXPECT_TRUE(session.input.held("Fire1"));
        session.rt.runFor(0.5);
        EXPECT_FALSE(session.input.held("Fire1"));
        auto* gun = player->find("MainCamera/WeaponRoot/arms@pistol");
        ASSERT_TRUE(gun);
        EXPECT_GT(gun->getComponent<genericShooter>()->shotsFired, 0);
    }
    GameManager::ResetForTests();
}

}  // namespace
}  // namespace duskline
