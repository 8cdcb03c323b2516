// The two objective-controller variants.
#include "game/level/game_controller_variants.h"

#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/services/services.h"
#include "engine/ui/control_group.h"
#include "game/level/game_manager.h"

namespace duskline {
namespace {

void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

// The group's object stays active; only its look and input change. The three settings move
// together, since alpha alone would leave an unseen panel still taking touches.
void setControls(const dusk::Ref<dusk::ControlGroup>& group, bool on) {
    if (dusk::ControlGroup* g = group.get()) {
        g->setAlpha(on ? 1.0f : 0.0f);
        g->interactable = on;
        g->blocksRaycasts = on;
    }
}

}  // namespace

void ObjectiveControllerVariant::fields(dusk::FieldVisitor& v) {
    // The mission controller's fields without the sensitivity sliders.
    sharedFields(v, Sliders::Without);
}

void ObjectiveControllerVariant::validate(std::vector<std::string>& problems) const {
    checkEffectsParent(problems);
}

// Of the optional controls only the character switch is declared, so "complete" and the slider
// messages are not bound here. A "SwitchPlayer" message goes through switchPlayerControl to
// SwitchPlayer, which calls SwitchControls below.
void ObjectiveControllerVariant::declareMessages(dusk::MessageTable& t) {
    declareLevelControls(t, kCharacters);
    t.on("PauseGame", &ObjectiveControllerVariant::PauseGame);
    t.on("DeactivatePlayer", &ObjectiveControllerVariant::deactivatePlayerControl);
}

void ObjectiveControllerVariant::InitializeLevel() {
    // PauseGame and OnLevelStatus stop time, and NextLevel loads a scene without starting it
    // again, so the scale is put back here.
    context().runtime().time().timeScale = 1.0f;
    for (const ObjectRef* panel :
         {&Game_Elements.LevelComplete, &Game_Elements.FinalComplete, &Game_Elements.LevelFailed,
          &Game_Elements.GameExit, &Game_Elements.LoadingScreen, &Game_Elements.PauseMenu,
          &Game_Elements.HelpScreen})
        show(*panel, false);
    // Empty lists and missing instructions are only logged; the rest of the set-up still runs.
    if (Players.empty()) {
        dusk::Log::error("No Players have been assigned in the inspector !");
    } else {
        for (const Player_Attributes& p : Players) {
            show(p.PlayerObject, false);
            setControls(p.PlayerControls, false);
        }
    }
    const Level_Data& r = record();
    if (r.Objectives.empty()) {
        dusk::Log::error("No Objectives have been defined in the inspector !");
    } else {
        for (std::size_t j = 0; j < r.Objectives.size(); ++j) {
            show(r.Objectives[j].FinishPoint, false);
            if (r.Objectives[j].Instruction.empty())
                dusk::Log::warning("Please write insctruction for Level->" +
                                   std::to_string(GameManager::Instance().CurrentLevel) +
                                   " Objective->" + std::to_string(j + 1) + " in the inspector !");
        }
    }
    for (const ItemSpawner& item : r.Items)
        SetPlayerPosition(item.Item.get(), item.SpawnPoint.get());
    if (r.GiveReward && r.RewardLevels.empty())
        dusk::Log::error("No Rewards have been defined in the inspector !");
}

// currentPlayer must be set before this runs, as SwitchPlayer does. Only the chosen character's
// object is touched; hiding the previous one is left to SwitchPlayer. With three characters and
// currentPlayer 1, group 1 is turned on and groups 0 and 2 off.
void ObjectiveControllerVariant::SwitchControls() {
    for (std::size_t i = 0; i < Players.size(); ++i) {
        const bool controlled = static_cast<std::int32_t>(i) == currentPlayer;
        if (controlled) show(Players[i].PlayerObject, true);
        setControls(Players[i].PlayerControls, controlled);
    }
}

// FinishCount is the index of the objective now due. With three objectives, 0 shows marker 0, 1
// hides marker 0 and shows marker 1, and 3 hides marker 2 with no further instruction.
void ObjectiveControllerVariant::ActivateFinishPoint() {
    const auto& O = record().Objectives;
    const auto N = static_cast<std::int32_t>(O.size());
    const std::int32_t F = FinishCount;
    // The bounds test covers an empty list, where N - 1 is -1 and index 0 does not exist.
    auto marker = [&](std::int32_t i, bool on) {
        if (i >= 0 && i < N) show(O[static_cast<std::size_t>(i)].FinishPoint, on);
    };
    if (F == 0) {
        marker(0, true);
        ShowInstruction();
    } else if (F >= N) {
        marker(N - 1, false);
    } else {
        marker(F - 1, false);
        marker(F, true);
        ShowInstruction();
    }
}

void ObjectiveControllerVariant::GiveRewards() {
    const auto& W = record().RewardLevels;
    const std::int32_t w = currentLevel - 1;
    if (w < 0 || w >= static_cast<std::int32_t>(W.size()) ||
        W[static_cast<std::size_t>(w)].RewardInfo.empty()) {
        dusk::Log::error("No rewards have been defined in the inspector !");
        return;
    }
    const auto& E = W[static_cast<std::size_t>(w)].RewardInfo;
    for (std::size_t i = 0; i < E.size(); ++i) {
        const std::int32_t a = CalculateRewardAmount(static_cast<std::int32_t>(i));
        // Overwritten on each pass, so after the loop it holds the last entry's amount.
        Rewardamount = a;
        dusk::Log::info("Reward # " + std::to_string(i) + "-> " + std::to_string(a) + " " +
                        std::string(dusk::enumName(E[i].RewardType)));
    }
}

dusk::Sequence ObjectiveControllerVariant::OnLevelStatus() {
    cancelAllInvokes();
    GameManager::Instance().PauseTimer();
    show(SFX_Elements.CountDown, false);
    if (decided_ == Outcome::Lost) {
        co_await dusk::waitSeconds(GameLooseDelay);
        show(Game_Elements.LevelFailed, true);
    } else {
        // Progress is raised before the delay, so leaving the scene while waiting does not lose
        // the win.
        UpdateLevel();
        co_await dusk::waitSeconds(GameWinDelay);
        show(currentLevel == PlayableLevels ? Game_Elements.FinalComplete
                                            : Game_Elements.LevelComplete,
             true);
    }
    co_await dusk::waitSeconds(2.0);
    context().runtime().time().timeScale = 0.0f;
    ShowAds(0);
}

// Replaying an earlier level changes nothing: with the counter at 4, winning level 4 makes it 5,
// while winning level 2 leaves it alone.
void ObjectiveControllerVariant::UpdateLevel() {
    raiseProgress(progress_, currentLevel);
}

void ObjectiveControllerVariant::ShowAds(std::int32_t id) {
    (void)id;
    if (!ads_) return;
    if (dusk::Services* s = context().services()) s->advertising.showInterstitial(3);
}

void ObjectiveControllerVariant::PauseGame() {
    ShowAds(0);
    // False leaves GameStatusOn untouched, so GameManager::TaskComplete does not refuse story
    // reports on account of this pause.
    haltPlay(false);
}

// Counterpart of haltPlay(false): unlike resumePlay, it leaves GameStatusOn alone.
void ObjectiveControllerVariant::ResumeGame() {
    context().runtime().time().timeScale = 1.0f;
    dusk::Audio(context()).setPaused(false);
}

void ObjectiveControllerVariant::NextLevel() {
    if (currentLevel == PlayableLevels) return;
    GameManager& gm = GameManager::Instance();
    if (gm.CurrentLevel == std::numeric_limits<std::int32_t>::max()) return;
    // Written to the game state, not to currentLevel, because the game state outlives the scene
    // change and the next controller reads its level there.
    gm.CurrentLevel += 1;
    show(Game_Elements.LoadingScreen, true);
    context().runtime().loadScene(sceneName(NextScene));
}

}  // namespace duskline
