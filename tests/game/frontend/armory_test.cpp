// The armory on its real scene: buying, upgrades with their prices and caps, the two
// slots, skins for coins and for a video, and the start of play.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/render/render_components.h"
#include "game/frontend/player_selection.h"
#include "game/progress/guns.h"
#include "game/progress/pref_keys.h"
#include "tests/game/frontend/screens_fixture.h"

namespace duskline {
namespace {

// Drives the armory scene through a seeded save. Tests put a chosen number of coins in the save,
// open the scene, act by clicking scene paths or calling the PlayerSelection component directly,
// then check preferences, coins and what is shown. Preferences carry over when a test opens the
// scene again, so locks and upgrade levels set earlier still count, while the coins start from the
// new save.
class Armory : public test::ScreensTest {
  protected:
    // The save goes in before the scene opens, so the screen starts with these coins, and one
    // frame runs before the component is handed out. The reference belongs to this opening of the
    // scene: after another open, fetch it again through armory().
    PlayerSelection& open(std::int32_t coins) {
        haveSave(SaveData(1, 1, 1, coins));
        ScreensTest::open("PlayerSelection");
        frames(1);
        return armory();
    }
    PlayerSelection& armory() {
        return *rt->find("PlayerSelection")->getComponent<PlayerSelection>();
    }
    std::int32_t coins() { return SaveData::Instance()->Coins; }
    // Replaces the live data before loading, so the result comes from the save file and shows that
    // a purchase was really written. The loaded data stays as the live instance afterwards.
    std::int32_t storedCoins() {
        SaveData::SetInstance();
        SaveLoad::LoadProgress();
        return SaveData::Instance()->Coins;
    }
    // The guns page alone must be visible. Tests use this as the sign that a purchase was refused
    // for lack of coins.
    bool shopShowsPage0() {
        return shown("Canvas/Shop") && shown("Canvas/Shop/Pages/GunsPage") &&
               !shown("Canvas/Shop/Pages/EarnPage") && !shown("Canvas/Shop/Pages/SkinsPage");
    }
    // Steps forward only: an index below the current gun does nothing, and one past the last gun
    // is never reached. The gun panel must already be open for its Next button to be clicked.
    void toGun(int index) {
        while (armory().current_Gun < index) click("Canvas/GunPanel/Actions/Next");
    }
};

TEST_F(Armory, BuyingAGunTakesItsPriceOnce) {
    PlayerSelection& a = open(0);
    EXPECT_EQ(text("Canvas/Shop/Coins/Amount"), "0");
    a.Buy_Guns(1);
    EXPECT_TRUE(shopShowsPage0());
    EXPECT_EQ(prefs().getInt("Pistol3locked"), 0);

    open(500);
    click("Canvas/CharacterPanel/ShopButton");
    click("Canvas/Shop/Pages/GunsPage/Item1/Buy");
    EXPECT_EQ(prefs().getInt("Pistol3locked"), 1);
    EXPECT_EQ(storedCoins(), 0);
    EXPECT_TRUE(shown("Canvas/Shop/BoughtNotice"));
    EXPECT_EQ(text("Canvas/Shop/Coins/Amount"), "0");
    // With 0 coins left, the second click still reports the gun as owned rather than asking for
    // more coins, so ownership is checked before the price.
    click("Canvas/Shop/Pages/GunsPage/Item1/Buy");
    EXPECT_TRUE(shown("Canvas/Shop/OwnedNotice"));
    EXPECT_EQ(storedCoins(), 0);
    advance(2.5);
    EXPECT_FALSE(shown("Canvas/Shop/OwnedNotice")) << "notices go by themselves";
}

TEST_F(Armory, UpgradeStepsCostMoreAndTheCapComesAfterThePrice) {
    // SCAR rifle damage: 100, 200, ... 1000 for the tenth step, then the cap.
    PlayerSelection& a = open(100 + 200 + 300);
    click("Canvas/CharacterPanel/GunsButton");
    toGun(4);
    EXPECT_EQ(a.gunsupdate(1), 100);
    click("Canvas/GunPanel/Actions/Upgrade");
    // The three steps cost 100 + 200 + 300 = 600, exactly the coins in the save. The next price is
    // then 100 * (3 + 1) = 400.
    for (int i = 0; i < 3; ++i) click("Canvas/UpgradePanel/Rows/DamageRow/Buy");
    EXPECT_EQ(prefs().getInt("SCrifleDamage"), 3);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(text("Canvas/UpgradePanel/Rows/DamageRow/Buy/Price"), "400");
    EXPECT_EQ(text("Canvas/UpgradePanel/Rows/DamageRow/Level"), "LEVEL 3 / 10");

    prefs().setInt("SCrifleDamage", 9);
    EXPECT_EQ(a.gunsupdate(1), 1000);
    struct Case {
        std::int32_t coins;
        bool shopOpens;
    };
    // At level 10 the price would be 100 * (10 + 1) = 1100, and it is checked before the cap. With
    // 1100 coins the cap stops the upgrade and nothing is taken; with 1099 the shop opens first.
    for (Case c : {Case{1100, false}, Case{1099, true}}) {
        prefs().setInt("SCrifleDamage", 10);
        open(c.coins);
        armory().current_Gun = 4;
        armory().GunSpecificationUpdate(1);
        EXPECT_EQ(prefs().getInt("SCrifleDamage"), 10);
        EXPECT_EQ(coins(), c.coins);
        EXPECT_EQ(shopShowsPage0(), c.shopOpens) << c.coins;
    }

    // First clip-size steps: 50 for the double pistol, 300 for the submachine gun.
    PlayerSelection& b = open(350);
    b.current_Gun = 1;
    b.GunSpecificationUpdate(2);
    b.current_Gun = 2;
    b.GunSpecificationUpdate(2);
    EXPECT_EQ(prefs().getInt("Pistol3Clipsize"), 1);
    EXPECT_EQ(prefs().getInt("SmgClipsize"), 1);
    EXPECT_EQ(storedCoins(), 0);
}

TEST_F(Armory, BarsShowTheValuesOverTheirMaximum) {
    PlayerSelection& a = open(0);
    a.current_Gun = 6;
    // The bar starts at 0.2 and gains 0.2 a level: level 3 gives 0.2 + 0.6 = 0.8 and level 4 fills
    // it. Level 5 would give 1.2 but is held at 1.0.
    for (auto [level, fill] : {std::pair{0, 0.2f}, {3, 0.8f}, {4, 1.0f}, {5, 1.0f}}) {
        prefs().setInt("AMrifleDamage", level);
        a.GetGunsInfo();
        EXPECT_FLOAT_EQ(a.Guns_Selection_UI.Damage_Bar->fillAmount(), fill) << level;
        EXPECT_FLOAT_EQ(a.Guns_Selection_UI.Damage_Bar1->fillAmount(), fill) << level;
    }
    EXPECT_FLOAT_EQ(a.Guns_Selection_UI.Range_Bar->fillAmount(), 0.5f);
    EXPECT_EQ(text("Canvas/GunPanel/Header/Name"), "AM Rifle");
    EXPECT_TRUE(at("Canvas/GunPanel/LockBadge")->activeSelf());
    EXPECT_TRUE(shown("GunStand/Gun6"));
    EXPECT_FALSE(shown("GunStand/Gun0"));
    EXPECT_FALSE(shown("Canvas/GunPanel/Actions/Next")) << "the last gun has no next";
}

// The armory's name, bars, step prices and shop prices of every gun are those of its row of
// the gun table (the guns in a level carry the same damage and magazine: guns_test.cpp).
TEST_F(Armory, EveryGunShowsAndSellsTheFiguresOfItsRow) {
    for (const GunRow& row : kGunTable) {
        SCOPED_TRACE(row.name);
        PlayerSelection& a = open(row.coinPrice);
        const int level = 1;
        prefs().setInt(row.damageKey, level);
        prefs().setInt(row.clipSizeKey, level);
        a.current_Gun = row.index;
        a.GetGunsInfo();
        EXPECT_EQ(a.Gunname(), row.name);
        EXPECT_FLOAT_EQ(a.Guns_Selection_UI.Damage_Bar->fillAmount(),
                        std::min(1.0f, float(row.damageAt(level)) / float(row.damageBarMax)));
        EXPECT_FLOAT_EQ(a.Guns_Selection_UI.Clipsize_Bar->fillAmount(),
                        std::min(1.0f, float(row.clipAt(level)) / float(row.clipBarMax)));
        EXPECT_EQ(a.gunsupdate(1), row.upgradeBasePrice / 10 * (level + 1));
        EXPECT_EQ(a.gunsupdate(2), row.upgradeBasePrice / 10 * (level + 1));
        EXPECT_EQ(a.GunCheck(), row.alwaysOwned());
        if (row.shopItem == 0) continue;
        a.Buy_Guns(row.shopItem);
        EXPECT_EQ(prefs().getInt(row.ownershipKey), 1);
        EXPECT_EQ(storedCoins(), 0) << "the price is the row's";
    }
}

TEST_F(Armory, SlotsTakeOwnedGunsAndNeverTheSameTwice) {
    PlayerSelection& a = open(0);
    // Slots hold gun numbers counted from 1, while current_Gun counts from 0. That is why
    // equipping gun index 3 below leaves 4 in Gun1.
    ASSERT_EQ(gm().Gun1, 1);
    ASSERT_EQ(gm().Gun2, 3);
    click("Canvas/CharacterPanel/GunsButton");
    click("Canvas/GunPanel/Actions/Equip");  // no slot chosen: nothing
    EXPECT_EQ(gm().Gun1, 1);
    click("Canvas/GunPanel/Slots/Slot2");
    EXPECT_TRUE(shown("Canvas/GunPanel/Slots/Marker2"));
    EXPECT_FALSE(shown("Canvas/GunPanel/Slots/Marker1"));
    click("Canvas/GunPanel/Actions/Equip");  // the pistol already is in slot 1
    EXPECT_TRUE(shown("Canvas/GunPanel/OtherSlotNotice"));
    EXPECT_EQ(gm().Gun2, 3);

    toGun(3);  // the PDR, not owned: the shop opens instead
    click("Canvas/GunPanel/Actions/Equip");
    EXPECT_TRUE(shown("Canvas/Shop"));
    EXPECT_FALSE(shown("Canvas/GunPanel"));
    prefs().setInt("Pdrlocked", 1);
    a.GunNumber(1);
    // The skin number is set before equipping because ChooseGuns also hands it to the game
    // manager, under the gun's index from 0.
    a.weapontexturenumber[3] = 5;
    a.ChooseGuns();
    EXPECT_EQ(gm().Gun1, 4);
    EXPECT_EQ(gm().WeaponsTexture[3], 5);
    EXPECT_TRUE(shown("Canvas/GunPanel/EquippedNotice") || a.Guncanvas->childAt({6})->activeSelf());
}

TEST_F(Armory, OddSkinsCostFiftyAndEvenOnesAVideo) {
    open(49);
    click("Canvas/CharacterPanel/GunsButton");
    toGun(2);
    const std::string skins = "Canvas/GunPanel/Skins/Frame/List/";
    click(skins + "Skin3");
    EXPECT_TRUE(shopShowsPage0());
    EXPECT_EQ(prefs().getInt("Gun23"), 0);

    open(50);
    click("Canvas/CharacterPanel/GunsButton");
    toGun(2);
    EXPECT_TRUE(shown(skins + "Skin3/Lock"));
    click(skins + "Skin3");
    EXPECT_EQ(prefs().getInt("Gun23"), 1);
    EXPECT_EQ(storedCoins(), 0);
    EXPECT_FALSE(shown(skins + "Skin3/Lock"));
    dusk::GameObject* receiver = at("GunStand/Gun2/Model/Receiver");
    ASSERT_TRUE(receiver);
    auto* body = receiver->getComponent<dusk::MeshRenderer>();
    EXPECT_EQ(body->material.texture.name(), "skins/gun2_3");

    // Skin 2: nothing until the video completes; then it is unlocked and shown.
    SaveData::SetInstance(SaveData(1, 1, 1, 0));
    click(skins + "Skin2");
    EXPECT_EQ(services.pendingRewardedVideos(), 1u);
    EXPECT_EQ(prefs().getInt("Gun22"), 0);
    frames(2);
    EXPECT_EQ(prefs().getInt("Gun22"), 0);
    EXPECT_EQ(services.completeRewardedVideos(), 1u);
    EXPECT_EQ(prefs().getInt("Gun22"), 1);
    EXPECT_EQ(body->material.texture.name(), "skins/gun2_2");
    EXPECT_EQ(armory().weapontexturenumber[2], 2);
    EXPECT_FALSE(shown(skins + "Skin2/Lock"));

    // A video that ends after the armory is gone unlocks nothing and breaks nothing.
    click(skins + "Skin4");
    ScreensTest::open("MainMenu");
    frames(1);
    services.completeRewardedVideos();
    EXPECT_EQ(prefs().getInt("Gun24"), 0);

    // The pistol's button check hides the lock marks of the whole list.
    open(0);
    armory().Gun_Texturebtncheck();
    for (int s = 0; s < 8; ++s) EXPECT_FALSE(shown(skins + "Skin" + std::to_string(s) + "/Lock"));
}

TEST_F(Armory, BattlesPickEitherSceneEvenlyAndStoryItsOwn) {
    PlayerSelection& a = open(0);
    const int kDraws = 2000;
    std::map<std::string, int> seen;
    gm().Mode = 1;
    for (int i = 0; i < kDraws; ++i) {
        // PlayLevel keeps a load that is already under way, so each draw must drop the previous
        // load and its sequences to get a new pick.
        a.async.reset();
        a.stopAllSequences();
        a.PlayLevel();
        ++seen[a.async->sceneName()];
    }
    // Checked before the lookups below, since indexing a map adds a missing name with a count of
    // 0.
    EXPECT_EQ(seen.size(), 2u);
    // For 2000 even draws the standard deviation is about 22, so a margin of 100 leaves more than
    // four of them on each side.
    EXPECT_NEAR(seen["BoxP5"], 1000, 100);
    EXPECT_NEAR(seen["NightP5"], 1000, 100);

    gm().Mode = 2;
    a.current_player = 1;
    a.async.reset();
    a.stopAllSequences();
    a.PlayLevel();
    EXPECT_EQ(a.async->sceneName(), "NightSurvival");
    // Pressed again while the level loads, the load goes on instead of starting over.
    auto loading = a.async;
    frames(1);
    a.PlayLevel();
    EXPECT_EQ(a.async, loading);
    // The armory counts players from 0 and the game manager from 1, so current_player 1 becomes 2.
    EXPECT_EQ(gm().CurrentPlayer, 2);
    EXPECT_EQ(gm().SessionStatus, 1);
    EXPECT_TRUE(shown("Canvas/LoadingScreen"));
    EXPECT_TRUE(logged("player_selection_ended"));
    auto* bar = at("Canvas/LoadingScreen/Track/Bar")->getComponent<dusk::Image>();
    float before = -1.0f;
    bool partWay = false;
    // The frame limit ends the loop if the load never finishes; the scene check after it then
    // fails.
    while (sceneName() == "PlayerSelection" && rt->time().frameCount < 2000) {
        frames(1);
        // The frame just run may have switched scenes, and the bar goes with the old one, so the
        // pointer must not be read after that.
        if (sceneName() != "PlayerSelection") break;
        if (bar->fillAmount() > 0.0f && bar->fillAmount() < 1.0f) partWay = true;
        EXPECT_GE(bar->fillAmount(), before);
        before = bar->fillAmount();
    }
    EXPECT_TRUE(partWay) << "the bar follows the load";
    EXPECT_EQ(sceneName(), "NightSurvival");
}

// What a player sees while choosing: the loadout box follows every change of a slot, the gun
// panel says which slot the gun is in and marks the skin it takes into play, the shop marks
// the slotted gun, and a purchase the coins do not cover says how far short they are.
TEST_F(Armory, TheLoadoutAndTheMarksFollowEveryChange) {
    prefs().setInt("Pdrlocked", 1);
    prefs().setInt("Gun31", 1);
    open(30);
    const std::string box = "Canvas/Loadout/Slot1Box/Now/";
    EXPECT_EQ(text(box + "Name"), "PISTOL");
    EXPECT_EQ(text("Canvas/Loadout/Slot2Box/Now/Name"), "SUBMACHINE GUN");
    play(R"(0.1 click Canvas/CharacterPanel/GunsButton
            0.2 click Canvas/GunPanel/Actions/Next
            0.3 click Canvas/GunPanel/Actions/Next
            0.4 click Canvas/GunPanel/Actions/Next
            0.5 click Canvas/GunPanel/Skins/Frame/List/Skin1
            0.6 click Canvas/GunPanel/Slots/Slot1
            0.7 click Canvas/GunPanel/Actions/Equip)");
    advance(0.45);
    EXPECT_EQ(armory().current_Gun, 3);
    EXPECT_FALSE(shown("Canvas/GunPanel/Header/InSlot")) << "the PDR is in no slot yet";
    for (int s = 0; s < 8; ++s)
        EXPECT_FALSE(shown("Canvas/GunPanel/Skins/Frame/List/Skin" + std::to_string(s) + "/InUse"));
    advance(0.4);
    EXPECT_EQ(gm().Gun1, 4);
    EXPECT_EQ(text(box + "Name"), "PDR");
    EXPECT_EQ(at(box + "Icon")->getComponent<dusk::Image>()->sprite.name(), "icons/gun4");
    EXPECT_TRUE(shown("Canvas/GunPanel/Header/InSlot"));
    EXPECT_EQ(text("Canvas/GunPanel/Header/InSlot/Text"), "IN SLOT 1");
    EXPECT_TRUE(shown("Canvas/GunPanel/Skins/Frame/List/Skin1/InUse"));
    EXPECT_FALSE(shown("Canvas/GunPanel/Skins/Frame/List/Skin0/InUse"));
    // The icons the screen set when it opened stay as they were, under the live ones.
    EXPECT_EQ(at("Canvas/Loadout/Slot1Box/Icon")->getComponent<dusk::Image>()->sprite.name(),
              "icons/gun1");

    // The shop: the slotted PDR is marked; the CQ16 is 4970 coins short.
    play(R"(0.1 click Canvas/GunPanel/Actions/Shop
            0.2 click Canvas/Shop/Pages/GunsPage/Item5/Buy)");
    advance(0.3);
    EXPECT_EQ(text("Canvas/Shop/Pages/GunsPage/Item4/Buy/Label"), "EQUIPPED");
    EXPECT_EQ(text("Canvas/Shop/Pages/GunsPage/Item1/Buy/Label"), "BUY");
    EXPECT_TRUE(shown("Canvas/Shop/CoinsShort"));
    EXPECT_EQ(text("Canvas/Shop/CoinsShort/Text"),
              "NOT ENOUGH COINS: THIS COSTS 5000, YOU HAVE 30. PLAY MISSIONS AND BATTLES TO EARN "
              "MORE.");
    EXPECT_EQ(prefs().getInt("CQ16locked"), 0);
    advance(4.5);
    EXPECT_FALSE(shown("Canvas/Shop/CoinsShort"));
    // An odd skin and an upgrade step short of coins say the same with their prices.
    play(R"(0.1 click Canvas/Shop/Close
            0.2 click Canvas/GunPanel/Skins/Frame/List/Skin3
            0.4 click Canvas/Shop/Close
            0.5 click Canvas/GunPanel/Actions/Upgrade
            0.6 click Canvas/UpgradePanel/Rows/DamageRow/Buy)");
    advance(0.3);
    EXPECT_TRUE(shopShowsPage0());
    EXPECT_EQ(text("Canvas/Shop/CoinsShort/Text").rfind("NOT ENOUGH COINS: THIS COSTS 50, ", 0),
              0u);
    advance(0.4);
    EXPECT_EQ(text("Canvas/Shop/CoinsShort/Text").rfind("NOT ENOUGH COINS: THIS COSTS 300, ", 0),
              0u);
    EXPECT_EQ(coins(), 30);
}

}  // namespace
}  // namespace duskline
