// The operations every level controller shares.
#include "game/level/level_controller.h"

#include <algorithm>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"
#include "game/level/game_manager.h"
#include "game/level/sensitivity.h"

namespace duskline {

// slot.panel is a pointer to member that picks one dialogue of panels; the path is then followed
// by child index, so 0/1/0 is child 0, its child 1, then that one's child 0. An unset panel gives
// nullptr.
dusk::GameObject* slotObject(const Game_Dialogues& panels, const PanelSlot& slot) {
    dusk::GameObject* panel = (panels.*slot.panel).get();
    return panel ? panel->childAt(slot.path) : nullptr;
}

dusk::Text* slotText(const Game_Dialogues& panels, const PanelSlot& slot) {
    dusk::GameObject* o = slotObject(panels, slot);
    return o ? o->getComponent<dusk::Text>() : nullptr;
}

dusk::Image* slotImage(const Game_Dialogues& panels, const PanelSlot& slot) {
    dusk::GameObject* o = slotObject(panels, slot);
    return o ? o->getComponent<dusk::Image>() : nullptr;
}

// A missing text element is passed over silently at run time; checkSlot is what reports it.
void putText(const Game_Dialogues& panels, const PanelSlot& slot, const std::string& value) {
    if (dusk::Text* t = slotText(panels, slot)) t->text = value;
}

// Adds at most one problem per call. An unset panel ends the check, as there is nothing to walk.
void checkSlot(const char* field, const dusk::GameObject* panel, std::initializer_list<int> path,
               SlotHolds holds, const char* shows, std::vector<std::string>& problems) {
    if (!panel) {
        problems.push_back(std::string(field) + ": no panel");
        return;
    }
    const dusk::GameObject* o = panel->childAt(path);
    if (o && (holds == SlotHolds::Object ||
              (holds == SlotHolds::Text ? o->getComponent<dusk::Text>() != nullptr
                                        : o->getComponent<dusk::Image>() != nullptr)))
        return;
    const char* what = holds == SlotHolds::Text    ? "text element"
                       : holds == SlotHolds::Image ? "image"
                                                   : "object";
    std::string at;
    // Joins the path with slashes: for 0, 1, 0 the text grows from "0" to "0/1" to "0/1/0", the
    // empty test keeping a slash off the front.
    for (int i : path) at += (at.empty() ? "" : "/") + std::to_string(i);
    problems.push_back(std::string(field) + ": no " + what + " at path " + at + " (it shows " +
                       shows + ")");
}

void checkSlots(const Game_Dialogues& panels, std::span<const PanelSlot* const> slots,
                std::vector<std::string>& problems) {
    for (const PanelSlot* s : slots)
        checkSlot(s->field, (panels.*s->panel).get(), s->path, s->holds, s->shows, problems);
}

void LevelControllerBase::sharedFields(dusk::FieldVisitor& v, Sliders sliders) {
    v("PreviousScene", PreviousScene);
    v("NextScene", NextScene);
    v("Players", Players);
    v("Game_Elements", Game_Elements);
    if (sliders == Sliders::With) {
        v("Normal_sensitive", Normal_sensitive);
        v("Scope_sensitive", Scope_sensitive);
    }
    v("SFX_Elements", SFX_Elements);
    v("PlayableLevels", PlayableLevels);
    v("Levels", Levels);
    v("ReasonBased", ReasonBased);
    v("States", States);
    v("GameWinDelay", GameWinDelay);
    v("GameLooseDelay", GameLooseDelay);
    v("SequenceID", SequenceID);
}

// These are pointers to members, several of them virtual, so a message reaches the derived
// controller's override, such as the variant's own ResumeGame. extra is a bit mask: kComplete |
// kSliders is 3 and adds three messages.
void LevelControllerBase::declareLevelControls(dusk::MessageTable& t, unsigned extra) {
    t.on("ResumeGame", &LevelControllerBase::ResumeGame);
    t.on("RetryLevel", &LevelControllerBase::RetryLevel);
    t.on("NextLevel", &LevelControllerBase::NextLevel);
    t.on("MainMenu", &LevelControllerBase::MainMenu);
    t.on("ShowInstruction", &LevelControllerBase::ShowInstruction);
    if (extra & kComplete) t.on("complete", &LevelControllerBase::complete);
    if (extra & kSliders) {
        t.on("normalsensitivity", &LevelControllerBase::normalsensitivity);
        t.on("scopesensitivitycall", &LevelControllerBase::scopesensitivitycall);
    }
    if (extra & kCharacters) t.on("SwitchPlayer", &LevelControllerBase::switchPlayerControl);
}

// The order matters: the old character is hidden while PlayerMain still refers to it,
// currentPlayer is set for SwitchControls to read, and ActivatePlayer then replaces PlayerMain.
// Choosing the current character again with isActive true hides it and shows it once more.
void LevelControllerBase::SwitchPlayer(std::int32_t PlayerIndex, bool isActive) {
    if (PlayerIndex < 0 || PlayerIndex >= static_cast<std::int32_t>(Players.size())) {
        dusk::Log::error("Player at index-> " + std::to_string(PlayerIndex) + " does not exist !");
        return;
    }
    if (PlayerMain && isActive) PlayerMain->setActive(false);
    currentPlayer = PlayerIndex;
    SwitchControls();
    ActivatePlayer(currentPlayer);
}

// Does no range check: the index must lie within Players, which SwitchPlayer tests first.
// PlayerMain changes even when the entry's object is unset.
void LevelControllerBase::ActivatePlayer(std::int32_t PlayerIndex) {
    PlayerMain = Players[static_cast<std::size_t>(PlayerIndex)].PlayerObject;
    if (dusk::GameObject* p = PlayerMain.get()) p->setActive(true);
}

// GameManager lowers its objective count and may call OnLevelCheck(0) on the scene's controller
// before this returns, so the level can be evaluated inside this call.
void LevelControllerBase::complete() {
    GameManager::Instance().TaskComplete();
}

dusk::GameObject* LevelControllerBase::lookRotatorHolder() const {
    dusk::GameObject* first = Players.empty() ? nullptr : Players[0].PlayerObject.get();
    return first ? first->child(0) : nullptr;
}

void LevelControllerBase::restoreSliders() {
    restoreSensitivitySliders(context().prefs(), Normal_sensitive.get(), Scope_sensitive.get());
}

void LevelControllerBase::normalsensitivity() {
    storeNormalSensitivity(context().prefs(), Normal_sensitive.get(), lookRotatorHolder());
}

void LevelControllerBase::scopesensitivitycall() {
    storeScopeSensitivity(context().prefs(), Scope_sensitive.get(), lookRotatorHolder());
}

void LevelControllerBase::reloadScene() {
    dusk::Runtime& rt = context().runtime();
    if (dusk::Scene* s = rt.activeScene()) rt.loadScene(s->buildIndex());
}

// The sum is made in 64 bits and then clamped: 2147483600 plus 100 is stored as 2147483647. A
// negative amount lowers the balance.
void LevelControllerBase::payCoins(std::int64_t amount) {
    SaveData& save = SaveLoad::EnsureLoaded();
    // Coins never wrap round: a balance at the 32-bit limit stays there.
    save.Coins = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t(save.Coins) + amount, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
    SaveLoad::SaveProgress();
}

void LevelControllerBase::logUsage(const std::string& name, const char* value) {
    if (dusk::Services* s = context().services()) s->usageStats.logEvent(name, name, value);
}

void LevelControllerBase::haltPlay(bool haltStatus) {
    context().time().timeScale = 0.0f;
    dusk::Audio(context()).setPaused(true);
    // While this is 1, GameManager::TaskComplete does not pass story-mission reports on to the
    // controller. Only a true haltStatus sets it; false leaves the value as it was.
    if (haltStatus) GameManager::Instance().GameStatusOn = 1;
}

// Lowers GameStatusOn whichever way play was halted, so story-mission reports reach the controller
// again.
void LevelControllerBase::resumePlay() {
    context().time().timeScale = 1.0f;
    dusk::Audio(context()).setPaused(false);
    GameManager::Instance().GameStatusOn = 0;
}

void LevelControllerBase::createEffectsSource(const std::string& name) {
    dusk::Runtime& rt = context().runtime();
    dusk::GameObject* parent = rt.find("SFXController");
    AudioSource_Parent = parent;
    if (!parent)
        dusk::Log::error(
            "No object named \"SFXController\" in the scene: the level's effects "
            "play from the scene root");
    dusk::GameObject* fx = rt.createObject(name);
    if (parent) {
        fx->setPositionAndRotation(parent->position(), parent->rotation());
        fx->setParent(parent, true);
    }
    fx->addComponent<dusk::AudioSource>()->priority = 128;
}

// ReasonBased is not read here, so the caller decides whether a reason is wanted. Object, logo and
// text are each optional.
void LevelControllerBase::SetGameOverReason(std::int32_t reasonIndex) {
    const std::vector<GameOver>& states = States;
    if (states.empty() || reasonIndex < 0 ||
        reasonIndex >= static_cast<std::int32_t>(states.size())) {
        dusk::Log::error("Game over reason for index " + std::to_string(reasonIndex) +
                         " does not exist !");
        return;
    }
    const GameOver& reason = states[static_cast<std::size_t>(reasonIndex)];
    if (dusk::GameObject* o = Game_Elements.ReasonObject.get()) o->setActive(true);
    if (dusk::Image* logo = Game_Elements.GameOverLogo.get()) logo->sprite = reason.Icon;
    if (dusk::Text* text = Game_Elements.GameOverText.get()) text->text = reason.Reason;
}

void LevelControllerBase::DisableAudio() {
    for (const auto& music : SFX_Elements.BGMusicLoops)
        if (dusk::GameObject* o = music.get()) o->setActive(false);
}

// Testing for equality means a win counts once: with the counter at 3, winning level 3 makes it 4,
// and a second call for level 3 returns false. A level above the counter is refused too. The file
// is written only when the counter changed.
bool LevelControllerBase::raiseProgress(std::int32_t SaveData::*counter, std::int32_t levelNumber) {
    SaveData& save = SaveLoad::EnsureLoaded();
    if (levelNumber != save.*counter || save.*counter == std::numeric_limits<std::int32_t>::max())
        return false;
    save.*counter += 1;
    SaveLoad::SaveProgress();
    return true;
}

// Entry i is level i + 1, so levelNumber 2 of three keeps entry 1 and destroys entries 0 and 2. A
// number outside the list matches nothing, and every level is destroyed. The vector keeps its
// length, so indices into it stay valid.
void LevelControllerBase::keepOnlyLevel(const std::vector<Level_Data>& levels,
                                        std::int32_t levelNumber) {
    dusk::Runtime& rt = context().runtime();
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (static_cast<std::int64_t>(i) + 1 == levelNumber) {  // no wrap at the limits
            if (dusk::GameObject* root = levels[i].LevelObject.get()) root->setActive(true);
        } else {
            // Destroyed on its own because nothing here ties it to the level's root object.
            if (auto* spawn = levels[i].PrimaryPlayer.SpawnPoint.get()) rt.destroy(spawn);
            if (auto* root = levels[i].LevelObject.get()) rt.destroy(root);
        }
    }
}

}  // namespace duskline
