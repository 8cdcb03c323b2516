// The armory.
#include "game/frontend/player_selection.h"

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/render/render_components.h"
#include "game/frontend/advertising_front.h"
#include "game/frontend/screen_support.h"
#include "game/level/game_manager.h"
#include "game/progress/pref_keys.h"
#include "game/progress/save_data.h"

namespace duskline {

using namespace screens;

namespace {

// The level key of an upgrade kind (1 damage, 2 clip size) of a gun, and its cap.
std::optional<std::pair<std::string_view, int>> upgradeKey(int gunIndex, int kind) {
    const GunRow* g = gunRow(gunIndex);
    // An unknown gun or kind gives no key. Callers then take price 0 and an empty bar, and leave
    // the level and price labels as they were.
    if (!g || (kind != 1 && kind != 2)) return std::nullopt;
    if (kind == 1) return std::pair{g->damageKey, g->damageCap};
    return std::pair{g->clipSizeKey, g->clipSizeCap};
}

// The stored upgrade level held to 0..cap: a hand-edited store can hold any number, and
// prices and stats are computed from it.
int upgradeLevel(const dusk::PrefStore& prefs, const std::pair<std::string_view, int>& key) {
    // std::clamp needs a cap of at least 0. With a cap of 5, a stored 99 counts as 5 and a stored
    // -3 as 0.
    return std::clamp(prefs.getInt(key.first), 0, key.second);
}

std::string upperCase(std::string text) {
    // The cast to unsigned char matters: toupper is undefined for a negative value, and a plain
    // char above 127 can be negative.
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

// current_player, current_Gun, weapontexturenumber and the load operation are not visited, so they
// begin at their in-class defaults: first character, first gun, skin 0 for each gun.
void PlayerSelection::fields(dusk::FieldVisitor& v) {
    v("PreviousScene", PreviousScene);
    v("NextScene1", NextScene1);
    v("NextScene2", NextScene2);
    v("NextScene3", NextScene3);
    v("x2", x2);
    v("S_Pistol1", S_Pistol1);
    v("S_Pistol3", S_Pistol3);
    v("S_Smg", S_Smg);
    v("S_Pdr", S_Pdr);
    v("S_Scrifle", S_Scrifle);
    v("S_Cq16", S_Cq16);
    v("S_Amrifle", S_Amrifle);
    v("Weaponslist", Weaponslist);
    v("PL_Selection_UI", PL_Selection_UI);
    v("Guns_Selection_UI", Guns_Selection_UI);
    v("GunClip", GunClip);
    v("Gun1isOn", Gun1isOn);
    v("Gun2isOn", Gun2isOn);
    v("Guncanvas", Guncanvas);
    v("bgcanvas", bgcanvas);
    v("upgradecanvas", upgradecanvas);
    v("store", store);
    v("guns", guns);
    v("Players", Players);
    v("Guns", Guns);
    v("SequenceID", SequenceID);
    v("DamagePriceLabel", DamagePriceLabel);
    v("ClipPriceLabel", ClipPriceLabel);
    v("DamageLevelLabel", DamageLevelLabel);
    v("ClipLevelLabel", ClipLevelLabel);
    v("CoinsShortNotice", CoinsShortNotice);
    v("InSlotBadge", InSlotBadge);
}

// Messages are matched by these strings, so a renamed method keeps its old string unless the
// senders change too. CompleteMethod is not listed because Texture_Change calls it from its video
// callback.
void PlayerSelection::declareMessages(dusk::MessageTable& t) {
    t.on("PreviousPlayer", &PlayerSelection::PreviousPlayer);
    t.on("NextPlayer", &PlayerSelection::NextPlayer);
    t.on("PreviousGuns", &PlayerSelection::PreviousGuns);
    t.on("NextGuns", &PlayerSelection::NextGuns);
    t.on("GetGunsInfo", &PlayerSelection::GetGunsInfo);
    t.on("Buy_Guns", &PlayerSelection::Buy_Guns);
    t.on("GunSpecificationUpdate", &PlayerSelection::GunSpecificationUpdate);
    t.on("getcoins", &PlayerSelection::getcoins);
    t.on("GunNumber", &PlayerSelection::GunNumber);
    t.on("ChooseGuns", &PlayerSelection::ChooseGuns);
    t.on("Texture_Change", &PlayerSelection::Texture_Change);
    t.on("Gun_Texturebtncheck", &PlayerSelection::Gun_Texturebtncheck);
    t.on("PlayLevel", &PlayerSelection::PlayLevel);
    t.on("BackBtn", &PlayerSelection::BackBtn);
}

std::int32_t PlayerSelection::coins() const {
    // Read from the save record on each call and not cached here, so coins() right after
    // setCoins() gives the new amount.
    return SaveLoad::EnsureLoaded().Coins;
}

void PlayerSelection::setCoins(std::int32_t c) {
    // Sets the amount and nothing more. A caller follows it with savegame(), which stores the
    // progress and redraws the coin labels.
    SaveLoad::EnsureLoaded().Coins = c;
}

// ----------------------------------------------------------------- start and characters

void PlayerSelection::start() {
    resumeTime(context());
    show(PL_Selection_UI.LoadingScreen, false);
    // Runs before the icon and shop steps, because both read the two slots from the GameManager
    // set up here.
    InitializeGame();
    GetPlayersInfo();
    weaponsspriteupdate();
    refreshShop();
    if (AdvertisingFront* ads = AdvertisingFront::Instance()) ads->ShowInterstitial(1);
    logUsage(context(), "player_selection_started", "started");
}

void PlayerSelection::InitializeGame() {
    GameManager::Instance().InitializeGame();
    // Besides storing, this writes the coin labels, so the panels open with the current amount on
    // them.
    savegame();
}

void PlayerSelection::showPrevNext(const Selection_Elements& ui, int cursor, std::size_t count) {
    show(ui.PrevBtn, cursor != 0);
    // With seven guns, cursor 0 shows only Next, cursor 6 only Prev, and 1 to 5 show both.
    show(ui.NextBtn, cursor == 0 || cursor != static_cast<int>(count) - 1);
}

void PlayerSelection::GetPlayersInfo() {
    // Every model is visited, so the one shown before is switched off in the same pass that
    // switches the new one on.
    for (std::size_t i = 0; i < Players.size(); ++i)
        show(Players[i].PlayerObject, static_cast<int>(i) == current_player);
    showPrevNext(PL_Selection_UI, current_player, Players.size());
}

// The argument is the position to go to, not a step. The gun buttons differ: they carry no
// argument and move one place from current_Gun.
void PlayerSelection::PreviousPlayer(std::int32_t index) {
    current_player = index;
    GetPlayersInfo();
}

void PlayerSelection::NextPlayer(std::int32_t index) {
    current_player = index;
    GetPlayersInfo();
}

// ----------------------------------------------------------------- the gun panel

void PlayerSelection::PreviousGuns() {
    // The step has no bound of its own. It relies on showPrevNext hiding Prev at gun 0 and Next at
    // the last gun.
    --current_Gun;
    GetGunsInfo();
}

void PlayerSelection::NextGuns() {
    ++current_Gun;
    GetGunsInfo();
}

// Returns the name and also sets the lock badge, child 5 of the gun panel. Buy_Guns calls it for
// the badge alone and drops the name.
std::string PlayerSelection::Gunname() {
    const GunRow* g = gunRow(current_Gun);
    if (!g) return "";
    dusk::GameObject* badge = childAt(Guncanvas.get(), {5});
    // The badge shows only for a gun that has to be bought and whose ownership key is still 0.
    show(badge, !g->alwaysOwned() && context().prefs().getInt(g->ownershipKey) == 0);
    return std::string(g->name);
}

// Gives the stat at the stored upgrade level as a share of the full bar: a damage of 30 against a
// bar maximum of 60 fills 0.5.
float PlayerSelection::Gunspecificationnumber(std::int32_t kind) {
    const GunRow* g = gunRow(current_Gun);
    auto key = upgradeKey(current_Gun, kind);
    if (!g || !key) return 0.0f;
    const int level = upgradeLevel(context().prefs(), *key);
    // Both sides are cast to float so that the fraction survives; whole-number division would turn
    // 30 / 60 into 0.
    if (kind == 1) return float(g->damageAt(level)) / float(g->damageBarMax);
    return float(g->clipAt(level)) / float(g->clipBarMax);
}

void PlayerSelection::GetGunsInfo() {
    for (std::size_t g = 0; g < Guns.size(); ++g) {
        // Guns and the children of GunClip share one index, so the scene must keep both in the
        // order of the gun table.
        const bool here = static_cast<int>(g) == current_Gun;
        show(Guns[g].PlayerObject, here);
        show(childAt(GunClip.get(), {static_cast<int>(g)}), here);
    }
    // This call also updates the lock badge, so it is needed on each redraw even where no label
    // shows the name.
    const std::string name = Gunname();
    setLabel(Guncanvas.get(), {3, 0}, name);
    // The upgrade panel's title names the gun it works on, where the scene has one.
    if (dusk::GameObject* title = childAt(upgradecanvas.get(), {0}))
        if (auto* t = title->getComponent<dusk::Text>()) t->text = upperCase("UPGRADE " + name);

    auto fill = [](const dusk::Ref<dusk::Image>& bar, float amount) {
        if (dusk::Image* img = bar.get()) img->setFillAmount(amount);
    };
    Selection_Elements& ui = Guns_Selection_UI;
    const float damage = Gunspecificationnumber(1), clip = Gunspecificationnumber(2);
    fill(ui.Damage_Bar, damage);
    fill(ui.Clipsize_Bar, clip);
    // Range and fire rate have no figures behind them here: both bars stand at half for every gun.
    fill(ui.Range_Bar, 0.5f);
    fill(ui.Firerate_Bar, 0.5f);
    // The second set of bars copies what the first bar holds after it was filled, so the two
    // panels agree. Without a first bar the computed share is used directly.
    fill(ui.Damage_Bar1, ui.Damage_Bar ? ui.Damage_Bar->fillAmount() : damage);
    fill(ui.Clipsize_Bar1, ui.Clipsize_Bar ? ui.Clipsize_Bar->fillAmount() : clip);
    fill(ui.Range_Bar1, 0.5f);
    fill(ui.Firerate_Bar1, 0.5f);

    // The numbers behind the bars, for the upgrade panel.
    auto label = [](const dusk::Ref<dusk::Text>& t, const std::string& text) {
        if (dusk::Text* l = t.get()) l->text = text;
    };
    for (int kind : {1, 2}) {
        auto key = upgradeKey(current_Gun, kind);
        if (!key) continue;
        const int level = upgradeLevel(context().prefs(), *key);
        // upgradeLevel never returns more than the cap, so this is true exactly at the cap, and
        // the price label then reads MAX.
        const bool capped = level >= key->second;
        label(kind == 1 ? DamageLevelLabel : ClipLevelLabel,
              "LEVEL " + std::to_string(level) + " / " + std::to_string(key->second));
        label(kind == 1 ? DamagePriceLabel : ClipPriceLabel,
              capped ? "MAX" : std::to_string(gunsupdate(kind)));
    }

    // Lock markers, slot badge and skin mark all depend on current_Gun, so they are redrawn along
    // with the bars on each gun change.
    SkinsCheck();
    showInUse();
    showPrevNext(Guns_Selection_UI, current_Gun, Guns.size());
}

// ----------------------------------------------------------------- buying and upgrades

void PlayerSelection::refreshShop() {
    // Each item's buy button (page 0, item i, child 3) says when the gun is owned already.
    for (int i = 0; const GunRow* sold = gunInShop(i + 1); ++i) {
        // Shop items count from 1 and their rows from 0: item 3 has its label under row 2. The
        // loop ends at the first item number that gunInShop does not know.
        dusk::GameObject* label = childAt(store.get(), {0, 0, i, 3, 0});
        auto* t = label ? label->getComponent<dusk::Text>() : nullptr;
        if (!t) continue;
        const GameManager& gm = GameManager::Instance();
        const int number = sold->index + 1;
        // Slots are tested before ownership, since a gun in a slot would otherwise read only
        // OWNED. Slots hold index + 1, so gun index 6 is number 7.
        if (gm.Gun1 == number || gm.Gun2 == number)
            t->text = "EQUIPPED";
        else
            t->text = context().prefs().getInt(sold->ownershipKey) != 0 ? "OWNED" : "BUY";
    }
}

void PlayerSelection::coinsShort(std::int32_t price) {
    // The shop is opened first, so a scene without a notice still takes the player there.
    getcoins();
    dusk::GameObject* notice = CoinsShortNotice.get();
    if (!notice) return;
    setLabel(notice, {0},
             "NOT ENOUGH COINS: THIS COSTS " + std::to_string(price) + ", YOU HAVE " +
                 std::to_string(coins()) + ". PLAY MISSIONS AND BATTLES TO EARN MORE.");
    // Shown from the start again while an earlier one still shows.
    show(notice, false);
    show(notice, true);
}

// Opens the shop at its first page, with pages 1 and 2 switched off; the coin amount is not
// touched. The labels are refreshed before the shop is shown, so it does not open with old ones.
void PlayerSelection::getcoins() {
    refreshShop();
    dusk::GameObject* shop = store.get();
    show(childAt(shop, {0, 0}), true);
    show(childAt(shop, {0, 1}), false);
    show(childAt(shop, {0, 2}), false);
    show(shop, true);
}

void PlayerSelection::Buy_Guns(std::int32_t item) {
    const GunRow* sold = gunInShop(item);
    if (!sold) return;
    const std::string_view key = sold->ownershipKey;
    const std::int32_t price = sold->coinPrice;
    // Tested before the price, so a gun already owned is never charged again. The player gets the
    // message at child 7 instead.
    if (context().prefs().getInt(key) != 0) {
        show(childAt(store.get(), {7}), true);
        return;
    }
    if (coins() < price) {
        coinsShort(price);
        return;
    }
    context().prefs().setInt(key, 1);
    // The coins go down before savegame(), which stores them and prints the amount on the labels.
    // The other way round would save and show the old sum.
    setCoins(coins() - price);
    savegame();
    show(childAt(store.get(), {8}), true);
    refreshShop();
    // The lock badge of the gun on the panel goes as soon as it is bought.
    if (sold->index == current_Gun) Gunname();
}

std::int32_t PlayerSelection::basePrice(int index) const {
    const GunRow* g = gunRow(index);
    return g ? g->upgradeBasePrice : 0;
}

std::int32_t PlayerSelection::gunsupdate(std::int32_t kind) {
    auto key = upgradeKey(current_Gun, kind);
    if (!key) return 0;
    // The base price is divided by 10 first, dropping any remainder, then multiplied by the step
    // number. A base of 1255 gives 125 for the step from level 0 and 375 for the step from level
    // 2.
    const std::int32_t price =
        (basePrice(current_Gun) / 10) * (upgradeLevel(context().prefs(), *key) + 1);
    // GetGunsInfo asks for this price too, so the line is logged on each redraw of gun 6 and not
    // only on an upgrade.
    if (current_Gun == 6 && kind == 1)
        dusk::Log::info("AM Rifle damage step: " + std::to_string(price));
    return price;
}

void PlayerSelection::GunSpecificationUpdate(std::int32_t kind) {
    if (auto key = upgradeKey(current_Gun, kind)) {
        // Price and level are both read before the new level is stored; read afterwards, the price
        // would be that of the following step. With a base of 1000, going from level 2 to 3 costs
        // 300, and the next step then shows 400.
        const std::int32_t price = gunsupdate(kind);
        const std::int32_t level = upgradeLevel(context().prefs(), *key);
        // The price is checked before the cap: at the cap a player short of the next
        // step's price still sees the shop.
        if (coins() < price) {
            coinsShort(price);
        } else if (level < key->second) {
            context().prefs().setInt(key->first, level + 1);
            setCoins(coins() - price);
        }
    }
    savegame();
    // The bars, levels and prices are drawn from the stored level, so they are redrawn after it
    // may have changed.
    GetGunsInfo();
}

// ----------------------------------------------------------------- slots

void PlayerSelection::GunNumber(std::int32_t slot) {
    // At most one of the two flags is on at a time. ChooseGuns uses them to tell which slot to
    // fill.
    if (slot == 0) {
        Gun1isOn = Gun2isOn = false;
    } else if (slot == 1) {
        Gun1isOn = true;
        Gun2isOn = false;
    } else if (slot == 2) {
        Gun1isOn = false;
        Gun2isOn = true;
    } else {
        // Any other slot number leaves the flags and both slot marks untouched.
        return;
    }
    show(childAt(Guncanvas.get(), {0, 0}), Gun1isOn);
    show(childAt(Guncanvas.get(), {0, 1}), Gun2isOn);
}

bool PlayerSelection::GunCheck() {
    const GunRow* g = gunRow(current_Gun);
    if (!g) return false;
    return g->alwaysOwned() || context().prefs().getInt(g->ownershipKey) == 1;
}

void PlayerSelection::ChooseGuns() {
    if (!GunCheck()) {
        // A gun not owned leads to the shop in place of the gun list. update() brings the list
        // back when the back key closes the shop.
        show(store, true);
        show(guns, false);
        return;
    }
    // With no slot picked there is nowhere to put the gun, so the press does nothing.
    if (!Gun1isOn && !Gun2isOn) return;
    GameManager& gm = GameManager::Instance();
    // A reference, so that the assignment below changes the slot in the GameManager itself; the
    // other slot is only read.
    std::int32_t& selected = Gun1isOn ? gm.Gun1 : gm.Gun2;
    const std::int32_t other = Gun1isOn ? gm.Gun2 : gm.Gun1;
    const std::int32_t number = current_Gun + 1;
    // One gun can not fill both slots: with number 3 in slot 2, choosing it for slot 1 only shows
    // child 4. Choosing it again for its own slot goes through and takes over a newly picked skin.
    if (other == number) {
        show(childAt(Guncanvas.get(), {4}), true);
        return;
    }
    selected = number;
    const auto index = std::size_t(current_Gun);
    // The list may be shorter than the gun's index. It is grown with zeros, so the guns in between
    // get skin 0.
    if (gm.WeaponsTexture.size() <= index) gm.WeaponsTexture.resize(index + 1, 0);
    // The skin picked on the stand reaches the GameManager at this point. GunCheck has already
    // returned false for a current_Gun without a table row, which keeps the index valid.
    gm.WeaponsTexture[index] = weapontexturenumber[index];
    show(childAt(Guncanvas.get(), {6}), true);
    showInUse();
    refreshShop();
}

void PlayerSelection::showInUse() {
    const GameManager& gm = GameManager::Instance();
    const std::int32_t number = current_Gun + 1;
    // 0 stands for neither slot and hides the badge.
    const int slot = gm.Gun1 == number ? 1 : gm.Gun2 == number ? 2 : 0;
    if (dusk::GameObject* badge = InSlotBadge.get()) {
        if (slot != 0) setLabel(badge, {0}, "IN SLOT " + std::to_string(slot));
        show(badge, slot != 0);
    }
    // The skin a slotted gun takes into play; an unslotted gun carries none yet.
    const auto index = std::size_t(std::max(current_Gun, 0));
    // -1 matches no skin in the loop below, so all the marks go off for a gun that is in neither
    // slot.
    const std::int32_t skin =
        slot != 0 && index < gm.WeaponsTexture.size() ? gm.WeaponsTexture[index] : -1;
    // The loop includes both ends because skin 0 is the free one and the skins to unlock are
    // numbered from 1.
    for (int s = 0; s <= keys::kSkinsPerGun; ++s)
        show(childAt(Guncanvas.get(), {2, 0, 0, s, 1}), s == skin);
}

// ----------------------------------------------------------------- skins

const PlayerSelection::Textures* PlayerSelection::skinTextures(int index) const {
    // The order must follow the gun table, as the index picks the list. If kGunCount grows and no
    // list is added here, the new entry is null, which GunTexture treats as having no texture.
    const std::array<const Textures*, keys::kGunCount> lists{
        &S_Pistol1, &S_Pistol3, &S_Smg, &S_Pdr, &S_Scrifle, &S_Cq16, &S_Amrifle};
    return index >= 0 && index < keys::kGunCount ? lists[std::size_t(index)] : nullptr;
}

void PlayerSelection::Texture_Change(std::int32_t skin) {
    if (skin < 0 || skin > keys::kSkinsPerGun || !gunRow(current_Gun)) return;
    // Skin 0 needs no unlocking, so no key is looked up for it.
    if (skin == 0) {
        GunTexture(0);
        return;
    }
    const std::string key = keys::skinKey(current_Gun, skin);
    // An unlocked skin is just put on, with no second price or video.
    if (context().prefs().getInt(key) == 1) {
        GunTexture(skin);
        return;
    }
    if (skin % 2 == 0) {
        // The video's callback carries no argument, so the skin waits in this member until
        // CompleteMethod reads it. Nothing is unlocked before then.
        x2 = skin;
        // The armory may be gone when the video ends; the callback then does nothing.
        dusk::Ref<PlayerSelection> self(this);
        if (AdvertisingFront* ads = AdvertisingFront::Instance())
            ads->ShowRewardedVideo(1, [self] {
                if (PlayerSelection* armory = self.get()) armory->CompleteMethod();
            });
        return;
    }
    // Odd skins cost 50 coins: with 49 the shop opens with the notice, with 50 the skin is bought
    // and 0 remain.
    if (coins() < 50) {
        coinsShort(50);
        return;
    }
    setCoins(coins() - 50);
    savegame();
    context().prefs().setInt(key, 1);
    // The lock markers are read from the stored keys, so this has to follow the write above, or
    // the lock would stay on the new skin.
    SkinsCheck();
    GunTexture(skin);
}

void PlayerSelection::CompleteMethod() {
    savegame();
    // x2 starts at 0, which is no skin to unlock, so a call before any video was asked for stops
    // here.
    if (!gunRow(current_Gun) || x2 < 1 || x2 > keys::kSkinsPerGun) return;
    context().prefs().setInt(keys::skinKey(current_Gun, x2), 1);
    SkinsCheck();
    GunTexture(x2);
}

void PlayerSelection::GunTexture(std::int32_t skin) {
    if (current_Gun < 0 || current_Gun >= static_cast<int>(weapontexturenumber.size())) return;
    // Recorded before the texture is looked up, so the choice stands even if the warning below
    // follows.
    weapontexturenumber[std::size_t(current_Gun)] = skin;
    // The mark follows the skin held by the GameManager, so for a slotted gun it moves only once
    // ChooseGuns has copied the new choice.
    showInUse();
    const Textures* list = skinTextures(current_Gun);
    if (!list || skin < 0 || skin >= static_cast<int>(list->size())) {
        dusk::Log::warning("Armory: gun " + std::to_string(current_Gun) + " has no skin texture " +
                           std::to_string(skin));
        return;
    }
    if (current_Gun >= static_cast<int>(Guns.size())) return;
    dusk::GameObject* model = Guns[std::size_t(current_Gun)].PlayerObject.get();
    if (!model) return;
    for (auto* r : model->getComponentsInChildren<dusk::MeshRenderer>(true)) {
        // Parts tagged Scope keep their own texture; every other renderer found under the model
        // takes the skin.
        if (r->gameObject()->tag == "Scope") continue;
        r->material.texture = (*list)[std::size_t(skin)];
    }
}

void PlayerSelection::SkinsCheck() {
    for (int s = 1; s <= keys::kSkinsPerGun; ++s) {
        dusk::GameObject* marker = childAt(Guncanvas.get(), {2, 0, 0, s, 0});
        // The marker stays on until the skin's key is exactly 1, the same test Texture_Change
        // makes. Skin 0 has no marker to set.
        show(marker, context().prefs().getInt(keys::skinKey(current_Gun, s)) != 1);
    }
}

void PlayerSelection::Gun_Texturebtncheck() {
    // Acts only while the first gun is on the panel, and then switches off child 0 of each skin
    // button.
    if (current_Gun != 0) return;
    for (int s = 0; s <= keys::kSkinsPerGun; ++s)
        show(childAt(Guns_Selection_UI.TextureBtnList.get(), {s, 0}), false);
}

// ----------------------------------------------------------------- coins, icons, play

void PlayerSelection::savegame() {
    SaveLoad::SaveProgress();
    // The amount stands on three panels, and all three are written here, so a coin change shows
    // once savegame() has run.
    const std::string text = std::to_string(coins());
    setLabel(Guncanvas.get(), {3, 1, 1}, text);
    setLabel(upgradecanvas.get(), {2, 1, 1}, text);
    setLabel(store.get(), {4, 1}, text);
}

void PlayerSelection::weaponsspriteupdate() {
    const GameManager& gm = GameManager::Instance();
    auto icon = [&](std::initializer_list<int> path, std::int32_t number) {
        dusk::GameObject* obj = childAt(bgcanvas.get(), path);
        auto* img = obj ? obj->getComponent<dusk::Image>() : nullptr;
        if (!img) return;
        // The list is indexed by gun number, not gun index, so gun 0 uses entry 1 and entry 0
        // serves a slot whose number is 0.
        if (number < 0 || number >= static_cast<std::int32_t>(Weaponslist.size())) {
            dusk::Log::warning("Armory: no gun icon for gun number " + std::to_string(number));
            return;
        }
        img->sprite = Weaponslist[std::size_t(number)];
    };
    icon({3, 1}, gm.Gun1);
    icon({4, 1}, gm.Gun2);
}

void PlayerSelection::PlayLevel() {
    // A second press while the level loads would start the load again from nothing; pressed
    // often enough, the level would never come.
    if (async && !async->isDone() && !async->failed()) return;
    GameManager& gm = GameManager::Instance();
    gm.SessionStatus = 1;
    // Stored counting from 1, while the cursor counts from 0: the first character is 1.
    gm.CurrentPlayer = current_player + 1;
    startSequence(LevelStart());
    logUsage(context(), "player_selection_ended", "ended");
}

dusk::Sequence PlayerSelection::LevelStart() {
    const std::int32_t mode = GameManager::Instance().Mode;
    if (mode == 1) {
        const int r = runtime().random().range(0, 2);
        // A draw of 0 loads NextScene1 and any other draw NextScene2, while mode 2 has a single
        // scene.
        async = runtime().loadSceneAsync(sceneName(r == 0 ? NextScene1 : NextScene2));
    } else if (mode == 2) {
        async = runtime().loadSceneAsync(sceneName(NextScene3));
    }
    show(PL_Selection_UI.LoadingScreen, true);
    if (!async) co_return;
    // The condition reads the member: a sequence stopped while it waits must not own the
    // load operation through its captures.
    co_await dusk::waitUntil([this] { return !async || async->isDone() || async->failed(); });
}

// ----------------------------------------------------------------- the live loadout

void LoadoutView::fields(dusk::FieldVisitor& v) {
    v("Icons", Icons);
    v("Slot1Icon", Slot1Icon);
    v("Slot2Icon", Slot2Icon);
    v("Slot1Name", Slot1Name);
    v("Slot2Name", Slot2Name);
}

void LoadoutView::update() {
    const GameManager& gm = GameManager::Instance();
    // Runs each update but redraws only when a slot number differs from the one last drawn. Both
    // remembered numbers start at -1, so a slot at 0 is still drawn the first time.
    if (gm.Gun1 == shown1_ && gm.Gun2 == shown2_) return;
    shown1_ = gm.Gun1;
    shown2_ = gm.Gun2;
    auto slot = [this](std::int32_t number, const dusk::Ref<dusk::Image>& icon,
                       const dusk::Ref<dusk::Text>& name) {
        // Slot numbers count from 1 and table rows from 0: number 3 reads row 2. Number 0 has no
        // row and reads EMPTY.
        const GunRow* g = gunRow(number - 1);
        if (dusk::Image* img = icon.get()) {
            // The picture needs both a table row and an icon and is hidden without them. The name
            // needs only the row, so a gun lacking an icon is still named.
            const bool known = g && number < static_cast<std::int32_t>(Icons.size());
            if (known) img->sprite = Icons[std::size_t(number)];
            show(img->gameObject(), known);
        }
        if (dusk::Text* t = name.get()) t->text = g ? upperCase(std::string(g->name)) : "EMPTY";
    };
    slot(shown1_, Slot1Icon, Slot1Name);
    slot(shown2_, Slot2Icon, Slot2Name);
}

void PlayerSelection::BackBtn() {
    runtime().loadScene(sceneName(PreviousScene));
}

void PlayerSelection::update() {
    // While a load operation is held the key is ignored, so it can not start another scene change
    // on top of the level load.
    if (!phoneBackPressed(context()) || async) return;
    // The back key closes the panel on top first, as a phone player expects.
    for (const ObjectRef* panel : {&store, &upgradecanvas, &Guncanvas})
        if (dusk::GameObject* p = panel->get(); p && p->activeSelf()) {
            show(p, false);
            // ChooseGuns hides the gun list when it opens the shop; without this line the player
            // would come back to an empty place.
            if (panel == &store) show(guns, true);
            return;
        }
    // Reached only when none of the three panels was open, so one press closes one panel and a
    // later one leaves the armory.
    BackBtn();
}

}  // namespace duskline
