// A play-through driven only by an input script, as a player at the keyboard would: walk
// 20 units, jump onto a box, crouch under a bar, empty a magazine into a target and let it
// reload, throw a grenade at it and finish with the knife. The checks read what a player
// sees and hears: the HUD's counts, the target's hits, the sounds.
#include <sstream>
#include <string>

#include "engine/render/render_components.h"
#include "game/player/gun_setup.h"
#include "game/progress/save_data.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/target.h"
#include "tests/support/game_fixture.h"

namespace duskline {
namespace {

class PlayThrough : public test::PlayerTest {};

// A box 0.4 high: above the step the capsule climbs by itself, so only a jump gets on it.
// A bar 1.3 above the floor: standing (2 high) the player can not pass, crouched (1) it can.
TEST_F(PlayThrough, WalkJumpCrouchShootReloadThrowAndStrike) {
    GameManager::Instance().Gun1 = 1;  // the pistol in hand, the smg in the other slot
    GameManager::Instance().Gun2 = 3;
    yard();
    box("Step", {0, 0.2f, 22}, {3, 0.4f, 2.8f});
    box("Bar", {0, 1.8f, 28}, {6, 1.0f, 2.0f});
    dusk::GameObject* t = box("Target", {0, 1.5f, 40}, {2, 3, 1}, "Target");
    auto& target = *t->addComponent<test::ShootingTarget>();

    play(R"(# walk up to the step and jump onto it
0.5  axis Vertical 1
5.3  press Jump
5.6  release Jump
# down the other side and crouch before the bar
7.0  press Crouch
7.1  release Crouch
# under the bar at crouching speed, then stand up past it
12.0 axis Vertical 0
12.2 press Crouch
12.3 release Crouch
# a magazine at the target; the last round starts the reload
12.6 press Fire1
15.5 release Fire1
# a grenade, then close in and strike
17.5 press ThrowGrenade
17.7 release ThrowGrenade
21.0 axis Vertical 1
22.8 axis Vertical 0
23.2 press Melee
23.4 release Melee
)");
    const glm::vec3 start = feet();
    float highestOnStep = 0, lowestCamera = 10;
    bool crouchedUnderBar = false;
    dusk::Ref<dusk::GameObject> alive = rig;
    while (rt->time().unscaledTime < 25.0) {
        frames(1);
        ASSERT_TRUE(alive) << "the player died at " << rt->time().unscaledTime;
        const glm::vec3 p = feet();
        if (p.z > 20.8f && p.z < 23.2f && player().controller->isGrounded())
            highestOnStep = std::max(highestOnStep, p.y);
        if (p.z > 27.2f && p.z < 28.8f) {
            crouchedUnderBar = crouchedUnderBar || player().crouching;
            lowestCamera = std::min(lowestCamera, player().mycamera->localPosition.y());
        }
    }

    // The walk: past 20 units, on top of the step, under the bar.
    EXPECT_GT(feet().z - start.z, 20.0f);
    EXPECT_NEAR(highestOnStep, 0.4f, 0.1f) << "never stood on the step";
    EXPECT_TRUE(crouchedUnderBar);
    EXPECT_LT(lowestCamera, 1.2f);
    EXPECT_FALSE(player().crouching);

    // The magazine, every round on the target and marked as the player's; then the reload.
    const genericShooter& gun = *gunInHand();
    EXPECT_EQ(gun.object().name, "arms@pistol");
    EXPECT_EQ(gun.shotsFired, 10);
    EXPECT_EQ(gun.currentammo, 10);
    EXPECT_EQ(gun.ammo, 110);
    // The grenade hurt it unmarked once, the knife marked once more.
    EXPECT_EQ(target.hits, 12);
    EXPECT_EQ(target.playersHits, 11);
    EXPECT_LT(target.health, 1000.0f - 10 * 10 - 60);

    // What the HUD shows.
    auto hud = [&](const char* path) { return rig->find(path)->getComponent<dusk::Text>()->text; };
    EXPECT_EQ(hud("HUD/Ammo/Magazine"), "10");
    EXPECT_EQ(hud("HUD/Ammo/Reserve"), "110");
    EXPECT_EQ(hud("HUD/Ammo/Grenades"), "2");
    EXPECT_EQ(player().hitpoints, 100.0f);

    // What the player heard.
    int shots = 0;
    for (const auto& p : dusk::Audio(rt->context()).plays()) shots += p.clip == "shot_pistol";
    EXPECT_EQ(shots, 10);
    for (const char* clip : {"jump", "land", "reload_pistol", "voice_grenade", "grenade_throw",
                             "grenade_blast", "melee_swing", "walk_loop", "crouch_loop"})
        EXPECT_TRUE(played(clip)) << clip;
}

// Walking off a tower is a long fall that hurts when the level sets fall damage: the red
// overlay then rises to the health lost over half a second.
TEST_F(PlayThrough, AFallOffATowerHurtsAndThePainOverlayRises) {
    yard("PlayerYard", {0, 60, 0});
    box("Tower", {0, 59.5f, 0}, {3, 1, 3});
    player().falldamage = 10.0f;  // scene data: a fall of t > 2 s deals t x 20
    play("0.5 axis Vertical 1\n1.5 axis Vertical 0\n");
    const dusk::Image& pain = *player().painflashtexture;
    while (player().hitpoints == 100.0f && rt->time().unscaledTime < 8.0) {
        frames(1);
        EXPECT_EQ(pain.fadeAlpha(), 0.0f);
    }
    ASSERT_LT(player().hitpoints, 100.0f) << "no harm from the fall";
    EXPECT_GT(player().hitpoints, 40.0f);
    const float lost = 1.0f - player().hitpoints / 100.0f;
    advance(0.25);
    const float halfWay = pain.fadeAlpha();
    EXPECT_GT(halfWay, lost * 0.3f);
    EXPECT_LT(halfWay, lost * 0.7f);
    advance(0.3);
    EXPECT_NEAR(pain.fadeAlpha(), lost, 1e-4f);
}

// `script` with every time moved on by `by` seconds: a script's times are from the start of
// the run, and a case of a table starts where the one before it ended.
std::string shifted(const std::string& script, double by) {
    std::string out, line;
    std::istringstream in(script);
    while (std::getline(in, line)) {
        const auto space = line.find(' ');
        out += std::to_string(std::stod(line.substr(0, space)) + by) + line.substr(space) + "\n";
    }
    return out;
}

// A skin chosen in the armory, bought or unlocked by a video, then the gun put into a slot
// and the level started, all by clicks: the gun in the player's hands wears it, the sight
// keeps its own look, and the guns left at the factory finish wear skin 0.
TEST_F(PlayThrough, ASkinChosenInTheArmoryIsTheLookOfTheGunInTheLevel) {
    struct Case {
        const char* how;
        int skin;
        bool byVideo;
        int gunIndex;          // as the armory numbers the guns
        const char* gun;       // the gun's model in the rig
        const char* nextGuns;  // clicks on the armory's next button to reach it
    };
    const Case cases[] = {
        {"bought for 50 coins", 3, false, 0, "arms@pistol", ""},
        {"unlocked by a rewarded video", 2, true, 4, "arms@SCrifle",
         "1.0 click Canvas/GunPanel/Actions/Next\n1.1 click Canvas/GunPanel/Actions/Next\n"
         "1.2 click Canvas/GunPanel/Actions/Next\n1.3 click Canvas/GunPanel/Actions/Next\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        GameManager::ResetForTests();
        SaveData::SetInstance(SaveData(1, 1, 1, 50));
        SaveLoad::SaveProgress();
        SaveData::ClearInstance();
        rt->prefs().setInt("Scriflelocked", 1);  // the rifle was bought before
        test::RecordedServices ads;
        ads.install(*rt);
        ASSERT_TRUE(rt->loadSceneNow("PlayerSelection"));
        const double t0 = rt->time().unscaledTime;
        const std::string skin = "Canvas/GunPanel/Skins/Frame/List/Skin" + std::to_string(c.skin);
        play(shifted("0.5 click Canvas/CharacterPanel/GunsButton\n" + std::string(c.nextGuns) +
                         "1.6 click " + skin +
                         "\n"
                         "2.4 click Canvas/GunPanel/Slots/Slot1\n"
                         "2.6 click Canvas/GunPanel/Actions/Equip\n"
                         "2.8 click Canvas/GunPanel/Actions/Done\n"
                         "3.0 click Canvas/CharacterPanel/PlayButton\n",
                     t0));
        while (rt->time().unscaledTime < t0 + 6.0) {
            frames(1);
            // The player watches the video to its end.
            if (c.byVideo && rt->time().unscaledTime > t0 + 2.0)
                ads.services.completeRewardedVideos();
        }
        ASSERT_EQ(rt->activeScene()->name(), "NightSurvival");
        int skinnedParts = 0;
        bool inHand = false;  // the chosen gun is drawn: the first slot's
        auto under = [](const dusk::GameObject* o, const dusk::GameObject* root) {
            for (; o; o = o->parent())
                if (o == root) return true;
            return false;
        };
        auto gunOf = [](dusk::GameObject* o) {
            for (; o; o = o->parent())
                if (o->name.rfind("arms@", 0) == 0) return o;
            return static_cast<dusk::GameObject*>(nullptr);
        };
        for (TextureForGun* g : rt->findObjectsOfType<TextureForGun>()) {
            dusk::GameObject* gun = gunOf(&g->object());
            ASSERT_TRUE(gun) << g->object().path();
            const bool chosen = gun->name == c.gun;
            inHand = inHand || chosen;
            const std::string wanted = "skins/gun" + std::to_string(g->current_Gun) + "_" +
                                       std::to_string(chosen ? c.skin : 0);
            for (auto* r : gun->getComponentsInChildren<dusk::MeshRenderer>(true)) {
                const std::string worn = r->material.texture ? r->material.texture.name() : "";
                const bool part = under(&r->object(), &g->object());
                if (!part || r->object().tag == "Scope") {
                    // The hands, the flash and the sight are not the gun's finish.
                    EXPECT_NE(worn.rfind("skins/", 0), 0u) << r->object().path();
                    continue;
                }
                EXPECT_EQ(worn, wanted) << r->object().path();
                // The skin is multiplied by the part's colour: under a dark one every skin
                // reads as the same grey.
                const glm::vec4 tint = r->material.color;
                EXPECT_GE(std::min({tint.r, tint.g, tint.b}), 0.5f) << r->object().path();
                skinnedParts += chosen;
            }
        }
        EXPECT_TRUE(inHand) << "the chosen gun is not the one drawn";
        EXPECT_GT(skinnedParts, 3);
        EXPECT_EQ(rt->prefs().getInt("Gun" + std::to_string(c.gunIndex) + std::to_string(c.skin)),
                  1);
    }
}

}  // namespace
}  // namespace duskline
