// Level selection.
#include "game/frontend/level_selection.h"

#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/frontend/advertising_front.h"
#include "game/frontend/screen_support.h"
#include "game/frontend/splash_screen.h"
#include "game/level/game_manager.h"
#include "game/progress/pref_keys.h"
#include "game/progress/save_data.h"

namespace duskline {

using namespace screens;

namespace {
// A level button's lock mark, if the scene gives it one, follows whether it can be used.
void showLock(dusk::Button& b) {
    // The mark is the inverse of `interactable`, so call this after changing that flag, or the
    // mark shows the old state.
    show(b.gameObject()->find("Lock"), !b.interactable);
}

// A missing object and an object without a Button end the same way: a warning, and the screen
// carries on.
void openBattleButton(dusk::Runtime& rt, const char* name) {
    dusk::GameObject* obj = rt.find(name);
    if (auto* b = obj ? obj->getComponent<dusk::Button>() : nullptr) {
        b->interactable = true;
        showLock(*b);
    } else
        dusk::Log::warning(std::string("Level selection: no battle button named \"") + name + "\"");
}
}  // namespace

void LevelSelection::declareMessages(dusk::MessageTable& t) {
    t.on("PlayLevel", &LevelSelection::PlayLevel);
    t.on("NextLevelPVP", &LevelSelection::NextLevelPVP);
    t.on("BackBtn", &LevelSelection::BackBtn);
}

// Mode 1 shows the battles and mode 2 the story levels; with any other value both panels stay as
// the scene set them. The two battle keys are tested separately, and each opens its button only at
// exactly 1.
void LevelSelection::awake() {
    const std::int32_t mode = GameManager::Instance().Mode;
    if (mode == 1) {
        show(pvpLevel, true);
        dusk::PrefStore& prefs = runtime().prefs();
        if (prefs.getInt(keys::kPvp20Open) == 1) {
            dusk::Log::info("levelsss----");
            openBattleButton(runtime(), "pvp20");
        }
        if (prefs.getInt(keys::kPvp40Open) == 1) openBattleButton(runtime(), "pvp40");
    } else if (mode == 2) {
        show(storyLevel, true);
    }
}

void LevelSelection::start() {
    if (dusk::Slider* bar = FillBar.get()) bar->setValue(0.0f);
    resumeTime(context());
    show(LoadingScreen, false);
    // Set up the game state before LevelsInit() reads the progress, and only if no earlier screen
    // has done so.
    if (!GameManager::Instance().Initialized) InitializeGame();
    LevelsInit();
    if (AdvertisingFront* ads = AdvertisingFront::Instance()) ads->ShowInterstitial(2);
    logUsage(context(), "level_selection_started", "started");
}

void LevelSelection::InitializeGame() {
    GameManager::Instance().InitializeGame();
}

void LevelSelection::LevelsInit() {
    const std::int32_t open = SaveLoad::EnsureLoaded().Level2;
    for (std::size_t i = 0; i < LevelButtons.size(); ++i) {
        dusk::Button* b = LevelButtons[i].get();
        if (!b) continue;
        const auto n = static_cast<std::int32_t>(i);
        // Both limits apply while Locked is set: with PlayableLevels 6 and `open` 3, buttons 0 to
        // 2 work and 3 onwards are locked. With Locked off, 0 to 5 work. An empty slot is skipped
        // but still uses up its index.
        b->interactable = n < PlayableLevels && (!Locked || n < open);
        showLock(*b);
    }
}

void LevelSelection::PlayLevel(std::int32_t level) {
    GameManager& gm = GameManager::Instance();
    // The choice is stored in the game manager before the load starts, since this object belongs
    // to the scene being left.
    gm.CurrentLevel = level;
    gm.SessionStatus = 1;
    show(LoadingScreen, true);
    startSequence(LevelStart());
    logUsage(context(), "level_selection_ended", "ended");
}

dusk::Sequence LevelSelection::LevelStart() {
    async = runtime().loadSceneAsync(sceneName(NextScene));
    // A null or failed operation also ends the wait, so the sequence cannot hang on a load that
    // will never finish.
    co_await dusk::waitUntil([this] { return !async || async->isDone() || async->failed(); });
}

void LevelSelection::NextLevelPVP(std::int32_t killTarget) {
    show(LoadingScreen, true);
    // Stored before chosenBattleScene() is asked for the scene. A target of 20 logs
    // "pvp_mode_20_selected".
    GameManager::Instance().pvpCounter = killTarget;
    runtime().loadSceneAsync(chosenBattleScene());
    const std::string event = "pvp_mode_" + std::to_string(killTarget) + "_selected";
    logUsage(context(), event, "selected");
}

void LevelSelection::update() {
    if (phoneBackPressed(context())) {
        BackBtn();
        return;
    }
    // `async` is null until LevelStart() sets it, so the bar keeps the 0 from start() until then.
    if (async)
        if (dusk::Slider* bar = FillBar.get()) bar->setValue(loadBarFill(async->progress()));
}

void LevelSelection::BackBtn() {
    runtime().loadScene(sceneName(PreviousScene));
}

}  // namespace duskline
