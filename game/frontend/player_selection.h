// The armory: the character on the stand, the seven guns with their stat bars, buying guns
// with coins, damage and magazine upgrades, the two gun slots, eight skins per gun (odd ones
// for coins, even ones for a rewarded video), and the start of the level behind a loading
// screen. Coins come from the save file; ownership, upgrades and skins are preference keys.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/render/mesh.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite.h"
#include "game/level/level_records.h"
#include "game/level/scenes.h"
#include "game/progress/guns.h"

namespace duskline {

// A selectable character or gun: only the model is used by the code.
struct Characters {
    std::string Name;
    std::string Info;
    ObjectRef PlayerObject;
    void fields(dusk::FieldVisitor& v) {
        v("Name", Name);
        v("Info", Info);
        v("PlayerObject", PlayerObject);
    }
};
struct PlayerAttributes {
    std::string Name;
    std::string Info;
    ObjectRef PlayerObject;  // the gun's model on the stand
    void fields(dusk::FieldVisitor& v) {
        v("Name", Name);
        v("Info", Info);
        v("PlayerObject", PlayerObject);
    }
};

struct Selection_Elements {
    ObjectRef LoadingScreen;
    dusk::Ref<dusk::Slider> FillBar;
    dusk::Ref<dusk::Image> Damage_Bar, Clipsize_Bar, Range_Bar, Firerate_Bar;
    dusk::Ref<dusk::Image> Damage_Bar1, Clipsize_Bar1, Range_Bar1, Firerate_Bar1;
    ObjectRef TextureBtnList;  // children: the skin buttons, each with its lock marker at 0
    dusk::Ref<dusk::Text> InfoText;
    dusk::Ref<dusk::Button> PlayBtn;
    ObjectRef NextBtn, PrevBtn;

    void fields(dusk::FieldVisitor& v) {
        v("LoadingScreen", LoadingScreen);
        v("FillBar", FillBar);
        v("Damage_Bar", Damage_Bar);
        v("Clipsize_Bar", Clipsize_Bar);
        v("Range_Bar", Range_Bar);
        v("Firerate_Bar", Firerate_Bar);
        v("Damage_Bar1", Damage_Bar1);
        v("Clipsize_Bar1", Clipsize_Bar1);
        v("Range_Bar1", Range_Bar1);
        v("Firerate_Bar1", Firerate_Bar1);
        v("TextureBtnList", TextureBtnList);
        v("InfoText", InfoText);
        v("PlayBtn", PlayBtn);
        v("NextBtn", NextBtn);
        v("PrevBtn", PrevBtn);
    }
};

class PlayerSelection : public dusk::Behaviour {
    DUSK_BEHAVIOUR(PlayerSelection)
  public:
    using Textures = std::vector<dusk::AssetRef<dusk::Texture>>;

    Scenes PreviousScene = Scenes::LevelSelection;
    Scenes NextScene1 = Scenes::BoxP5;
    Scenes NextScene2 = Scenes::NightP5;
    Scenes NextScene3 = Scenes::NightSurvival;
    std::int32_t x2 = 0;
    Textures S_Pistol1, S_Pistol3, S_Smg, S_Pdr, S_Scrifle, S_Cq16, S_Amrifle;
    std::vector<dusk::AssetRef<dusk::Sprite>> Weaponslist;
    // The shop's prices as the screen's fields; buying and upgrading read the gun table.
    std::int32_t pistol3price = kGunTable[1].coinPrice;
    std::int32_t scrifleprice = kGunTable[4].coinPrice;
    std::int32_t amrifleprice = kGunTable[6].coinPrice;
    std::int32_t pdrprice = kGunTable[3].coinPrice;
    std::int32_t cq16price = kGunTable[5].coinPrice;
    Selection_Elements PL_Selection_UI;
    Selection_Elements Guns_Selection_UI;
    ObjectRef GunClip;
    bool Gun1isOn = false;
    bool Gun2isOn = false;
    ObjectRef Guncanvas;
    ObjectRef bgcanvas;
    ObjectRef upgradecanvas;
    ObjectRef store;
    ObjectRef guns;
    std::vector<std::int32_t> weapontexturenumber = std::vector<std::int32_t>(8, 0);
    std::vector<Characters> Players;
    std::vector<PlayerAttributes> Guns;
    std::int32_t SequenceID = 0;
    std::shared_ptr<dusk::LoadOperation> async;
    std::int32_t current_player = 0;
    std::int32_t current_Gun = 0;
    // Labels a player reads beside the bars: the next step's price and the levels.
    dusk::Ref<dusk::Text> DamagePriceLabel, ClipPriceLabel, DamageLevelLabel, ClipLevelLabel;
    // The shop's word on a purchase the coins do not cover, its text at child 0 (the notice
    // hides itself again).
    ObjectRef CoinsShortNotice;
    // Which slot the gun on the gun panel sits in, its text at child 0 ("IN SLOT 1"); hidden
    // while the gun is in neither.
    ObjectRef InSlotBadge;

    void fields(dusk::FieldVisitor& v) override;
    void declareMessages(dusk::MessageTable& t) override;
    void start() override;
    void update() override;

    void InitializeGame();
    void GetPlayersInfo();
    void PreviousPlayer(std::int32_t index);
    void NextPlayer(std::int32_t index);
    void PreviousGuns();
    void NextGuns();
    void GetGunsInfo();
    std::string Gunname();
    float Gunspecificationnumber(std::int32_t kind);
    void Buy_Guns(std::int32_t item);
    void GunSpecificationUpdate(std::int32_t kind);
    std::int32_t gunsupdate(std::int32_t kind);
    void getcoins();
    void GunNumber(std::int32_t slot);
    bool GunCheck();
    void ChooseGuns();
    void Texture_Change(std::int32_t skin);
    void CompleteMethod();
    void GunTexture(std::int32_t skin);
    void SkinsCheck();
    void Gun_Texturebtncheck();
    void savegame();
    void weaponsspriteupdate();
    void PlayLevel();
    dusk::Sequence LevelStart();
    void BackBtn();

    // The skin textures of gun `index` (0..6), or nullptr.
    const Textures* skinTextures(int index) const;
    // Upgrade base price of gun `index`, from its row of the gun table.
    std::int32_t basePrice(int index) const;

  private:
    void showPrevNext(const Selection_Elements& ui, int cursor, std::size_t count);
    void refreshShop();
    // The shop, opened because `price` is more than the coins, says so.
    void coinsShort(std::int32_t price);
    // The slot badge of the current gun and the mark on the skin it carries into play.
    void showInUse();
    std::int32_t coins() const;
    void setCoins(std::int32_t coins);
};

// The two guns in the slots now, with their names, redrawn whenever a slot changes. It sits
// over the slot icons that the armory sets only when it opens.
class LoadoutView : public dusk::Behaviour {
    DUSK_BEHAVIOUR(LoadoutView)
  public:
    std::vector<dusk::AssetRef<dusk::Sprite>> Icons;  // by gun number (index + 1)
    dusk::Ref<dusk::Image> Slot1Icon, Slot2Icon;
    dusk::Ref<dusk::Text> Slot1Name, Slot2Name;

    void fields(dusk::FieldVisitor& v) override;
    void update() override;

  private:
    std::int32_t shown1_ = -1, shown2_ = -1;
};

}  // namespace duskline
