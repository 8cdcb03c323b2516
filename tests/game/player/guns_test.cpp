// The guns in the player's hands: damage and magazine from the upgrade levels, firing and
// its gates, reloads and their arithmetic, the crosshair, and weapon switching.
#include "game/progress/guns.h"

#include "engine/audio/audio_source.h"
#include "engine/core/prefs.h"
#include "engine/kit/two_handed_pistol.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/target.h"

namespace duskline {
namespace {

// Runs guns on the real player rig and checks damage, ammunition, firing, reloads, the crosshair
// and switching through simulated input. A test picks its gun with holding(), which writes the two
// weapon slots in GameManager, builds a fresh yard and waits out the draw; only then are the gun
// and inventory read. Input goes in by press, tap and release, and frames() or advance() must run
// before its effect can be checked. Upgrade levels have to be in the prefs before holding(), while
// ammunition counts are set afterwards on the gun itself.
class Guns : public test::PlayerTest {
  protected:
    // The rig with gun `index` (0..6) in hand and the smg as the second gun.
    void holding(int index, glm::vec3 at = {0, 0, 0}) {
        // The slots count from one: armory index 0, the pistol, is stored as 1. The second slot
        // gets the smg (3), except when the smg itself is in hand; then it gets the pistol, so the
        // two slots never hold the same gun.
        GameManager::Instance().Gun1 = index + 1;
        GameManager::Instance().Gun2 = index == 2 ? 1 : 3;
        yard("PlayerYard", at);
        advance(0.6);  // the draw
    }
    test::ShootingTarget& targetAhead(float distance = 6.0f) {
        // Centred at 1.5 and 3 high, the box stands on the floor and reaches from 0 to 3. Its near
        // face is a quarter unit closer than `distance`.
        dusk::GameObject* t = box("Target", {0, 1.5f, distance}, {2, 3, 0.5f}, "Target");
        return *t->addComponent<test::ShootingTarget>();
    }
};

TEST_F(Guns, UpgradeLevelsGiveDamageAndMagazine) {
    struct Case {
        const char* arms;
        int gun;  // armory index
        const char* damageKey;
        const char* clipKey;
        int level;
        float damage;
        int clip;
    };
    // The last two rows repeat a gun at a higher level. The AMrifle goes from 100 damage and 2
    // rounds to 400 and 5 at level 3; the SCrifle goes from 50 and 20 to 60 and 30 at level 2.
    const Case cases[] = {
        {"arms@pistol", 0, "PistolDamage", "PistolClipsize", 0, 10, 10},
        {"arms@smg", 2, "SmgDamage", "SmgClipsize", 0, 20, 15},
        {"arms@PDR", 3, "PDRDamage", "PDRClipsize", 0, 15, 20},
        {"arms@SCrifle", 4, "SCrifleDamage", "SCrifleClipsize", 0, 50, 20},
        {"arms@CQ16", 5, "CQ16Damage", "CQ16Clipsize", 0, 40, 5},
        {"arms@AMrifle", 6, "AMrifleDamage", "AMrifleClipsize", 0, 100, 2},
        {"arms@AMrifle", 6, "AMrifleDamage", "AMrifleClipsize", 3, 400, 5},
        {"arms@SCrifle", 4, "SCrifleDamage", "SCrifleClipsize", 2, 60, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.arms) + " level " + std::to_string(c.level));
        // Both keys are written for each row, so a level left by an earlier row of the same gun
        // can not leak into this one.
        rt->prefs().setInt(c.damageKey, c.level);
        rt->prefs().setInt(c.clipKey, c.level);
        holding(c.gun);
        genericShooter* gun = gunInHand();
        ASSERT_TRUE(gun);
        EXPECT_EQ(gun->object().name, c.arms);
        EXPECT_EQ(gun->damage, c.damage);
        EXPECT_EQ(gun->clipSize, c.clip);
        EXPECT_EQ(gun->currentammo, c.clip);
    }
}

// Every gun in hand, the double pistol of the kit among them, carries the figures of its row
// of the gun table: the damage and magazine the armory's bars show, and its handling.
TEST_F(Guns, EveryGunInHandCarriesTheFiguresOfItsRow) {
    for (const GunRow& row : kGunTable) {
        for (int level : {0, 2}) {
            SCOPED_TRACE(std::string(row.name) + " level " + std::to_string(level));
            rt->prefs().setInt(row.damageKey, level);
            rt->prefs().setInt(row.clipSizeKey, level);
            holding(row.index);
            dusk::GameObject* arms = inventory().currentWeapon();
            ASSERT_TRUE(arms);
            EXPECT_EQ(arms->name, row.armsObject);
            // The handling figures come into the rig from the same row (tools/rig).
            auto check = [&](const auto& gun) {
                EXPECT_EQ(gun.damage, float(row.damageAt(level)));
                EXPECT_EQ(gun.clipSize, row.clipAt(level));
                EXPECT_EQ(gun.currentammo, gun.clipSize);
                EXPECT_FLOAT_EQ(gun.range, row.range);
                EXPECT_FLOAT_EQ(gun.force, row.force);
                EXPECT_FLOAT_EQ(gun.spreadNormal, row.spreadNormal);
                EXPECT_FLOAT_EQ(gun.spreadAim, row.spreadAim);
                EXPECT_FLOAT_EQ(gun.recoilFactor, row.recoilFactor);
                EXPECT_FLOAT_EQ(gun.aimFOV, row.aimFOV);
                EXPECT_FLOAT_EQ(gun.weaponaimFOV, row.weaponAimFOV);
            };
            if (auto* gun = arms->getComponent<genericShooter>())
                check(*gun);
            else if (auto* two = arms->getComponent<dusk::TwoHandedPistol>())
                check(*two);
            else
                ADD_FAILURE() << "no gun on " << arms->name;
        }
    }
}

// The night's voice rules hold for both gun behaviours: low on rounds, the gun calls it out
// (voice 11) in the night scene only, and no reload there plays the reload call (voice 1).
TEST_F(Guns, BothKindsOfGunFollowTheNightsVoiceRules) {
    struct Case {
        const char* scene;
        int gun;
        bool lowCall;
    } cases[] = {{"NightSurvival", 0, true},
                 {"NightSurvival", 1, true},
                 {"PlayerYard", 0, false},
                 {"PlayerYard", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " gun " + std::to_string(c.gun));
        GameManager::Instance().Gun1 = c.gun + 1;
        GameManager::Instance().Gun2 = 3;
        yard(c.scene);
        advance(0.6);
        dusk::GameObject* arms = inventory().currentWeapon();
        ASSERT_TRUE(arms);
        auto* one = arms->getComponent<genericShooter>();
        auto* two = arms->getComponent<dusk::TwoHandedPistol>();
        ASSERT_TRUE(one || two);
        dusk::GameObject* voices = one ? one->voices.get() : two->voices.get();
        auto voice = [&](std::size_t i) { return dusk::childAudioSource(voices, i); };
        ASSERT_TRUE(voice(11) && voice(1));
        (one ? one->ammo : two->ammo) = 30;
        frames(2);
        EXPECT_EQ(voice(11)->isPlaying(), c.lowCall);
        if (!c.lowCall) continue;
        for (int i = 0; i < 6; ++i) {  // reloads at even odds of the call, none of them heard
            tap("Fire1");
            tap("Reload");
            advance(3.5);
            EXPECT_FALSE(voice(1)->isPlaying());
        }
    }
}

TEST_F(Guns, TheDoublePistolTakesItsOwnKeys) {
    rt->prefs().setInt("Pistol3Damage", 5);
    rt->prefs().setInt("Pistol3Clipsize", 2);
    // A decoy: the single pistol's key holds another level, so a mix-up of the two keys would show
    // in the damage.
    rt->prefs().setInt("PistolDamage", 9);
    holding(1);
    auto* two = inventory().currentWeapon()->getComponent<dusk::TwoHandedPistol>();
    ASSERT_TRUE(two);
    EXPECT_EQ(two->damage, 15.0f);
    EXPECT_EQ(two->clipSize, 28);
    EXPECT_EQ(two->currentammo, 28);
    // It fires from each hand in turn.
    auto& target = targetAhead();
    input.press("Fire1");
    advance(1.0);
    input.release("Fire1");
    // Lower bounds rather than exact counts, and one hit fewer than shots, so the last round need
    // not have landed yet.
    EXPECT_GE(two->shotsFired, 4);
    EXPECT_EQ(target.playersHits, target.hits);
    EXPECT_GE(target.hits, 3);
}

TEST_F(Guns, AMagazineEmptiedAtATargetReloadsItselfAndDropsNothingBack) {
    holding(0);
    genericShooter& gun = *gunInHand();
    auto& target = targetAhead();
    const int magazine = gun.currentammo, reserve = gun.ammo;
    input.press("Fire1");
    // Stepping one frame at a time stops on the frame the reload begins, which lets the shot count
    // be compared exactly. The limit of 600 frames ends the loop if no reload ever comes.
    for (int i = 0; i < 600 && !gun.isreloading; ++i) frames(1);
    input.release("Fire1");
    ASSERT_TRUE(gun.isreloading) << "the last round did not start a reload";
    EXPECT_EQ(gun.shotsFired, magazine);
    EXPECT_EQ(target.hits, magazine);  // hip fire at 6 units stays on a 2 x 3 target
    EXPECT_EQ(target.playersHits, magazine);
    EXPECT_EQ(target.health, 1000.0f - magazine * gun.damage);
    EXPECT_TRUE(GameManager::Instance().reloading);
    EXPECT_FALSE(inventory().crosshairShown());
    advance(1.7);
    EXPECT_FALSE(gun.isreloading);
    EXPECT_FALSE(GameManager::Instance().reloading);
    EXPECT_EQ(gun.currentammo, magazine);
    EXPECT_EQ(gun.ammo, reserve - magazine);
    // The reserve is kept both on the gun and in the inventory; after a reload the two must agree.
    EXPECT_EQ(inventory().reserve(), reserve - magazine);
    EXPECT_EQ(inventory().magazineCount, magazine);
}

TEST_F(Guns, ReloadArithmetic) {
    struct Case {
        int magazine, reserve, size;
        int magazineAfter, reserveAfter;
        bool reloads;
    };
    // A reload pays for a whole magazine, whatever was left in it: with 5 of 20 loaded, the
    // reserve falls from 100 to 80, not to 85. When the reserve is short, all of it goes in, so 7
    // loads 7 and leaves 0.
    const Case cases[] = {
        {20, 200, 20, 20, 200, false},  // full: the button does nothing
        {5, 100, 20, 20, 80, true},     // the five left are dropped
        {0, 7, 20, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.magazine) + "/" + std::to_string(c.reserve));
        holding(4);  // the rifle: a 20-round magazine at level 0
        genericShooter& gun = *gunInHand();
        gun.clipSize = c.size;
        gun.currentammo = c.magazine;
        gun.ammo = c.reserve;
        // Set along with gun.ammo so that both copies of the reserve start equal.
        inventory().setReserve(c.reserve);
        tap("Reload");
        EXPECT_EQ(gun.isreloading, c.reloads);
        advance(2.6);
        EXPECT_EQ(gun.currentammo, c.magazineAfter);
        EXPECT_EQ(gun.ammo, c.reserveAfter);
    }
}

TEST_F(Guns, ADryGunReloadsOnTheFrameAfterAnAmmunitionPickUp) {
    holding(0);
    genericShooter& gun = *gunInHand();
    gun.currentammo = 0;
    gun.ammo = 0;
    inventory().setReserve(0);
    input.press("Fire1");
    frames(3);
    EXPECT_FALSE(gun.isreloading);
    EXPECT_EQ(gun.shotsFired, 0);
    EXPECT_TRUE(played("dry_fire")) << "no empty click";
    // The trigger is let go before the pick-up, so neither it nor the reload button is down when
    // the reload starts.
    input.release("Fire1");
    inventory().pickAmmo(20);
    // The pick-up reaches the gun's own count at once, before another frame runs.
    EXPECT_EQ(gun.ammo, 20);
    frames(1);
    EXPECT_TRUE(gun.isreloading);
}

TEST_F(Guns, RunningHoldsTheTriggerAndTiltsTheArms) {
    holding(2);
    genericShooter& gun = *gunInHand();
    // Far enough not to be run into: about 1.5 s at 8 units per second covers 12 units.
    targetAhead(30);
    input.setAxis("Vertical", 1);
    input.press("Fire2");
    advance(1.0);
    ASSERT_TRUE(player().running);
    const int before = gun.shotsFired;
    input.press("Fire1");
    advance(0.5);
    EXPECT_EQ(gun.shotsFired, before);
    EXPECT_NEAR(glm::degrees(glm::eulerAngles(gun.object().localRotation).x), gun.runXrotation,
                3.0f);
}

TEST_F(Guns, TheCrosshairHidesWhileAimingAndReloading) {
    holding(0);
    EXPECT_TRUE(inventory().crosshairShown());
    input.press("Aim");
    frames(2);
    EXPECT_FALSE(inventory().crosshairShown());
    input.release("Aim");
    frames(2);
    EXPECT_TRUE(inventory().crosshairShown());

    genericShooter& gun = *gunInHand();
    // Below a full magazine, since the reload button does nothing on a full one.
    gun.currentammo = 3;
    tap("Reload");
    EXPECT_TRUE(gun.isreloading);
    EXPECT_FALSE(inventory().crosshairShown());
    advance(1.6);  // the pistol's reload takes 1.5 s
    EXPECT_FALSE(gun.isreloading);
    EXPECT_TRUE(inventory().crosshairShown());
}

TEST_F(Guns, SwitchingIsRefusedDuringAReload) {
    holding(0);
    genericShooter& gun = *gunInHand();
    gun.currentammo = 3;
    tap("Reload");
    ASSERT_TRUE(gun.isreloading);
    EXPECT_FALSE(inventory().switchWeapon());
    advance(1.7);
    EXPECT_TRUE(inventory().switchWeapon());
    advance(0.5);
    ASSERT_TRUE(gunInHand());
    EXPECT_EQ(gunInHand()->object().name, "arms@smg");
    // currentGun() gives the armory index, so the smg is 2 here although its slot value is 3.
    EXPECT_EQ(inventory().currentGun(), 2);
}

// The timed steps of a reload or a throw stop with the gun's object: hidden half way (a
// scripted scene hides the rig; a gun put away during a throw), the gun must come back
// whole, not stuck reloading or lowered for good.
TEST_F(Guns, AGunHiddenHalfWayThroughAnActionComesBackUsable) {
    struct Case {
        const char* action;
        bool hideRig;  // else: switch guns and back
    };
    // Reload is paired only with hiding the rig, because a switch is refused while a reload runs.
    for (const Case c : {Case{"Reload", true}, Case{"ThrowGrenade", true},
                         Case{"ThrowGrenade", false}, Case{"Melee", false}}) {
        SCOPED_TRACE(std::string(c.action) + (c.hideRig ? ", rig hidden" : ", switched"));
        // Clears the shared state an earlier case may have left, such as the reloading flag. It
        // comes before holding(), which writes the gun slots again.
        GameManager::ResetForTests();
        holding(0);
        genericShooter& gun = *gunInHand();
        // Three rounds let the reload button act and still leave something to fire in the last
        // check.
        gun.currentammo = 3;
        tap(c.action);
        advance(0.2);
        if (c.hideRig) {
            rig->setActive(false);
            // Longer than the pistol's whole reload of 1.5 s, so the action would have run out had
            // it gone on while hidden.
            advance(3.0);
            rig->setActive(true);
        } else {
            ASSERT_TRUE(inventory().switchWeapon());
            advance(1.0);
            // With two slots, the second switch brings back the first gun.
            ASSERT_TRUE(inventory().switchWeapon());
        }
        advance(1.0);
        // It must be the same object, as the checks below read its state through the reference
        // taken before the interruption.
        ASSERT_EQ(gunInHand(), &gun);
        EXPECT_FALSE(gun.isreloading);
        EXPECT_FALSE(gun.retract);
        EXPECT_FALSE(GameManager::Instance().reloading);
        EXPECT_TRUE(inventory().switchAllowed);
        EXPECT_TRUE(player().canclimb);
        EXPECT_FALSE(gun.grenadethrower->activeSelf());
        EXPECT_FALSE(gun.meleeweapon->activeSelf());
        EXPECT_TRUE(gun.clipShell->activeSelf());
        // Flags alone could look right on a gun that is still blocked, so a real shot is asked for
        // as well.
        const int shots = gun.shotsFired;
        input.press("Fire1");
        advance(0.1);
        input.release("Fire1");
        EXPECT_GT(gun.shotsFired, shots) << "the gun does not fire";
    }
    // The double pistol's own reload and hand-over, the same way.
    for (const char* action : {"Reload", "ThrowGrenade"}) {
        SCOPED_TRACE(std::string("double pistol, ") + action);
        GameManager::ResetForTests();
        holding(1);
        // Fetched anew on each pass, because holding() builds a new rig every time.
        auto& pistols = *inventory().currentWeapon()->getComponent<dusk::TwoHandedPistol>();
        pistols.currentammo = 3;
        tap(action);
        advance(0.2);
        rig->setActive(false);
        advance(3.0);
        rig->setActive(true);
        advance(1.0);
        EXPECT_FALSE(pistols.isreloading);
        EXPECT_FALSE(pistols.retract);
        EXPECT_TRUE(inventory().switchAllowed);
        EXPECT_FALSE(pistols.grenadethrower->activeSelf());
    }
}

}  // namespace
}  // namespace duskline
