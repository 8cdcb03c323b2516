// The team-battle controller and its rank power steps.
#include "game/modes/game_controller.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/kit/kit.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"
#include "game/frontend/pref_keys.h"
#include "game/frontend/save_data.h"
#include "game/level/game_controller1.h"
#include "game/level/game_manager.h"
#include "game/modes/rank_power.h"
#include "game/modes/sensitivity.h"

namespace duskline {
namespace {

void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

void setText(dusk::GameObject* panel, std::initializer_list<int> path, const std::string& s) {
    if (dusk::Text* t = textAt(panel, path)) t->text = s;
}

dusk::Image* imageAt(dusk::GameObject* panel, std::initializer_list<int> path) {
    dusk::GameObject* o = panel ? panel->childAt(path) : nullptr;
    return o ? o->getComponent<dusk::Image>() : nullptr;
}

// A float as the engine writes numbers: whole values without a fraction.
std::string numberText(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string pvpEvent(const char* what) {
    return "pvp_mode_" + std::to_string(GameManager::Instance().pvpCounter) + "_" + what;
}

void logUsage(dusk::Context& cx, const std::string& name, const char* value) {
    if (dusk::Services* s = cx.services()) s->usageStats.logEvent(name, name, value);
}

std::int32_t addCoins(std::int32_t coins, std::int64_t amount) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        std::int64_t(coins) + amount, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
}

// The bar's fill for a power value; an undefined limit shows an empty bar.
// The stored power after a gain: each part truncated, the sum held to 32 bits (a stored
// power can be anything a hand-edited file holds).
std::int32_t sum32(float power, float gain) {
    const std::int64_t sum = std::int64_t(rank::truncated(power)) + rank::truncated(gain);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

float barFill(float power, float limit) {
    return limit > 0.0f ? power / limit : 0.0f;
}

constexpr std::int32_t kDefaultKillTarget = 10;
constexpr int kVoiceStartA = 0, kVoiceStartB = 10, kVoiceLeading = 3, kVoiceTrailing = 4,
              kVoicePlayers37 = 5, kVoiceEnemies35 = 6, kVoiceVictory = 8, kVoiceDefeat = 9;

}  // namespace

void GameController::fields(dusk::FieldVisitor& v) {
    v("menu", menu);
    v("next", next);
    v("PreviousScene", PreviousScene);
    v("NextScene", NextScene);
    v("team1", team1);
    v("team2", team2);
    v("Players", Players);
    v("Game_Elements", Game_Elements);
    v("Ekill", Ekill);
    v("Pkill", Pkill);
    v("Ending", Ending);
    v("kills", kills);
    v("Normal_sensitive", Normal_sensitive);
    v("Scope_sensitive", Scope_sensitive);
    v("SFX_Elements", SFX_Elements);
    v("PlayableLevels", PlayableLevels);
    v("Levels", Levels);
    v("ReasonBased", ReasonBased);
    v("States", States);
    v("GameWinDelay", GameWinDelay);
    v("GameLooseDelay", GameLooseDelay);
    v("SequenceID", SequenceID);
    v("voices", voices);
}

void GameController::validate(std::vector<std::string>& problems) const {
    struct Slot {
        const char* field;
        const ObjectRef& panel;
        std::initializer_list<int> path;
        const char* receives;
    };
    const ObjectRef& won = Game_Elements.LevelComplete;
    const ObjectRef& lost = Game_Elements.LevelFailed;
    const Slot slots[] = {
        {"Game_Elements.LevelComplete", won, {0, 0, 0}, "the rank power of the rank"},
        {"Game_Elements.LevelComplete", won, {0, 3, 0}, "the kill coins"},
        {"Game_Elements.LevelComplete", won, {0, 6, 1, 0}, "the rank"},
        {"Game_Elements.LevelComplete", won, {1, 3, 0}, "an ally's kills"},
        {"Game_Elements.LevelComplete", won, {1, 4, 0}, "the player's kills"},
        {"Game_Elements.LevelFailed", lost, {0, 3, 0}, "the kill coins"},
        {"Game_Elements.LevelFailed", lost, {0, 6, 1, 0}, "the rank"},
        {"Game_Elements.LevelFailed", lost, {1, 4, 0}, "the player's kills"},
        {"Ekill", Ekill, {0}, "the enemy side's score"},
        {"Pkill", Pkill, {0}, "the player's side's score"},
    };
    for (const Slot& s : slots) {
        dusk::GameObject* panel = s.panel.get();
        if (!panel) {
            problems.push_back(std::string(s.field) + ": not set");
            continue;
        }
        if (textAt(panel, s.path)) continue;
        std::string at;
        for (int i : s.path) at += (at.empty() ? "" : "/") + std::to_string(i);
        problems.push_back(std::string(s.field) + ": no text element at path " + at +
                           " (it shows " + s.receives + ")");
    }
    for (const ObjectRef* p : {&won, &lost})
        if (p->get() && !imageAt(p->get(), {0, 6, 0, 0}))
            problems.push_back(
                "Game_Elements: a result panel has no image at path 0/6/0/0 (the rank bar)");
    if (!voices.get() || voices->childCount() < 11)
        problems.push_back("voices: needs 11 children (announcer lines 0 to 10)");
}

void GameController::declareMessages(dusk::MessageTable& t) {
    t.on("PauseGame", &GameController::pauseGameControl);
    t.on("PauseGamewithoutstatus", &GameController::PauseGamewithoutstatus);
    t.on("ResumeGame", &GameController::ResumeGame);
    t.on("RetryLevel", &GameController::RetryLevel);
    t.on("NextLevel", &GameController::NextLevel);
    t.on("MainMenu", &GameController::MainMenu);
    t.on("ShowInstruction", &GameController::ShowInstruction);
    t.on("complete", &GameController::complete);
    t.on("normalsensitivity", &GameController::normalsensitivity);
    t.on("scopesensitivitycall", &GameController::scopesensitivitycall);
    t.on("destroyallplayers", &GameController::destroyallplayers);
    t.on("SwitchPlayer", &GameController::switchPlayerControl);
}

// ---------------------------------------------------------------- set-up and start

void GameController::awake() {
    GameManager& gm = GameManager::Instance();
    if (!gm.Initialized) {
        SaveData::SetInstance();
        SaveLoad::LoadProgress();
        gm.Initialized = true;
    }
    SaveData& save = SaveLoad::EnsureLoaded();
    gm.CurrentLevel = save.Level1;
    currentLevel = save.Level1;
    if (!rank::limit(currentLevel, CurrentPowerValueLimit))
        dusk::Log::error("Error: calculation error in rank power");
    dusk::Log::info(" Current level " + std::to_string(currentLevel));
    dusk::Log::info(" currentpowervaluelimit " + numberText(CurrentPowerValueLimit));
    gm.levelend = false;
    restoreSensitivitySliders(Normal_sensitive.get(), Scope_sensitive.get());
}

void GameController::start() {
    GameManager& gm = GameManager::Instance();
    if (gm.pvpCounter < 1) {
        // Started without the menus (a test run straight into the scene): a target of 0
        // would end the battle in its first frame, so it runs to the menus' default.
        dusk::Log::warning("No kill target chosen: this battle runs to " +
                           std::to_string(kDefaultKillTarget));
        gm.pvpCounter = kDefaultKillTarget;
    }
    if (dusk::GameObject* k = kills.get())
        if (auto* t = k->getComponent<dusk::Text>())
            t->text = "First side to " + std::to_string(gm.pvpCounter) + " kills wins";
    CurrentPowerValue = static_cast<float>(runtime().prefs().getInt(keys::kRankPower));
    dusk::Log::info("start--- powervalue " + numberText(CurrentPowerValue));
    gm.GameStatus.clear();
    runtime().time().timeScale = 1.0f;
    dusk::Audio::setPaused(false);
    gm.GameStatusOn = 0;
    const int draw = runtime().random().range(1, 3);
    startVoice_ = draw == 2 ? kVoiceStartB : kVoiceStartA;
    playVoice(startVoice_);
    ActivateLevel();
}

void GameController::ActivateLevel() {
    keepOnlyLevel(Levels, currentLevel);
}

// ---------------------------------------------------------------- every frame

void GameController::update() {
    if (stopUpdate) return;
    const std::string scene = activeSceneName();
    if (scene != kBoxScene && scene != kNightBattleScene) return;
    GameManager& gm = GameManager::Instance();
    if (auto* o = Ekill.get()) setText(o, {0}, std::to_string(EnemyKills));
    if (auto* o = Pkill.get()) setText(o, {0}, std::to_string(Playerkills));

    if (EnemyKills >= gm.pvpCounter || Playerkills >= gm.pvpCounter) {
        char line[128];
        std::snprintf(line, sizeof line, "Battle decided after %.1f s: enemy %d, your team %d",
                      runtime().time().timeSinceLevelLoad, EnemyKills, Playerkills);
        dusk::Log::info(line);
    }
    if (EnemyKills >= gm.pvpCounter) {
        gm.GameLoose(0);
        stopUpdate = true;
        EnemyKills = 0;
    } else {
        if (Playerkills >= gm.pvpCounter) {
            gm.TaskComplete();
            Playerkills = 0;
            dusk::Log::info(std::to_string(Mykills));
            stopUpdate = true;
        }
        auto scoreVoice = [&](int at, bool& played) {
            if (EnemyKills != at || played) return;
            if (Playerkills < at) playVoice(kVoiceTrailing);
            if (Playerkills > at) playVoice(kVoiceLeading);
            played = true;
        };
        scoreVoice(15, voicescheck1);
        scoreVoice(25, voicescheck2);
    }
    if (Playerkills == 37 && !voicescheck3) {
        playVoice(kVoicePlayers37);
        voicescheck3 = true;
    }
    if (EnemyKills == 35 && Playerkills <= 34 && !voicescheck4) {
        playVoice(kVoiceEnemies35);
        voicescheck4 = true;
    }
}

void GameController::playVoice(int child) {
    dusk::GameObject* set = voices.get();
    dusk::GameObject* line = set ? set->child(static_cast<std::size_t>(child)) : nullptr;
    if (auto* src = line ? line->getComponent<dusk::AudioSource>() : nullptr) src->play();
    dusk::Log::info("voice " + std::to_string(child));
}

// ---------------------------------------------------------------- the end

void GameController::OnLevelCheck(int reasonIndex) {
    GameManager& gm = GameManager::Instance();
    ObjectivesLeft = gm.Objectives;
    if (!endStarted_) {
        endStarted_ = true;
        startSequence(endSequence());
    }
    gm.levelend = true;
    if (gm.GameStatus == kStatusLost && ReasonBased) SetGameOverReason(reasonIndex);
}

void GameController::onFinish() {
    GameManager::Instance().GameStatusOn = 1;
    dusk::Log::info("end");
}

dusk::Sequence GameController::endSequence() {
    GameManager& gm = GameManager::Instance();
    cancelAllInvokes();
    gm.PauseTimer();
    calculateRankOnLose();
    if (gm.GameStatus == kStatusLost) {
        co_await dusk::waitSeconds(GameLooseDelay);
        show(Game_Elements.LevelFailed, true);
        playVoice(kVoiceDefeat);
        distributemyteamkills(true);
        show(Ending, true);
        logUsage(context(), pvpEvent("failed"), "failed");
        show(team1, false);
        show(team2, false);
        logPanel("LevelFailed", Game_Elements.LevelFailed.get());
        co_await dusk::waitSeconds(1.0);
    } else {
        auto& prefs = runtime().prefs();
        if (gm.pvpCounter == 10) prefs.setInt(keys::kPvp20Open, 1);
        if (gm.pvpCounter == 20) prefs.setInt(keys::kPvp40Open, 1);
        distributemyteamkills(false);
        co_await dusk::waitSeconds(GameWinDelay);
        calculateRankOnWin();
        show(Game_Elements.LevelComplete, true);
        playVoice(kVoiceVictory);
        logPanel("LevelComplete", Game_Elements.LevelComplete.get());
        co_await dusk::waitSeconds(5.0);
        show(menu, true);
        show(next, true);
        show(Ending, true);
        logUsage(context(), pvpEvent("completed"), "completed");
        show(team1, false);
        show(team2, false);
        co_await dusk::waitSeconds(1.0);
    }
    ShowAds(0);
}

void GameController::logPanel(const char* name, dusk::GameObject* panel) const {
    if (!panel) return;
    std::string line = std::string("Result ") + name + ":";
    for (dusk::Text* t : panel->getComponentsInChildren<dusk::Text>(true))
        if (!t->text.empty()) line += " [" + t->object().name + " " + t->text + "]";
    dusk::Log::info(line);
}

void GameController::distributemyteamkills(bool x) {
    dusk::GameObject* panel = (x ? Game_Elements.LevelFailed : Game_Elements.LevelComplete).get();
    // Own kills above the target (they count at the killing blow, team kills only when the
    // body goes) leave nothing for the allies rather than a negative draw.
    std::int32_t r = std::max(0, GameManager::Instance().pvpCounter - Mykills);
    for (int row = 0; row < 3; ++row) {
        const std::int32_t k = runtime().random().range(0, r);
        setText(panel, {1, row, 0}, std::to_string(k));
        r -= k;
    }
    setText(panel, {1, 3, 0}, std::to_string(r));
    setText(panel, {1, 4, 0}, std::to_string(Mykills));
}

void GameController::SetGameOverReason(std::int32_t reasonIndex) {
    showLossReason(States, reasonIndex);
}

void GameController::ShowAds(std::int32_t id) {
    (void)id;
    if (dusk::Services* s = context().services()) s->advertising.showInterstitial(3);
}

// ---------------------------------------------------------------- rank power

void GameController::calculateRankOnLose() {
    show(kills, false);
    dusk::GameObject* panel = Game_Elements.LevelFailed.get();
    const std::int32_t K = rank::killCoins(currentLevel, Mykills);
    setText(panel, {0, 0, 0}, "0");
    setText(panel, {0, 1, 0}, "0");
    setText(panel, {0, 2, 0}, "0");
    setText(panel, {0, 3, 0}, std::to_string(K));
    if (dusk::Image* bar = imageAt(panel, {0, 6, 0, 0}))
        bar->setFillAmount(barFill(CurrentPowerValue, CurrentPowerValueLimit));
    setText(panel, {0, 6, 1, 0}, std::to_string(currentLevel));
    SaveData& save = SaveLoad::EnsureLoaded();
    save.Coins = addCoins(save.Coins, K);
    SaveLoad::SaveProgress();
}

void GameController::calculateRankOnWin() {
    show(kills, false);
    dusk::GameObject* panel = Game_Elements.LevelComplete.get();
    const std::int32_t L = currentLevel;
    const std::int32_t K = rank::killCoins(L, Mykills);
    setText(panel, {0, 0, 0}, std::to_string(rank::rankPower(L)));
    setText(panel, {0, 1, 0}, std::to_string(rank::killPower(L, Mykills)));
    setText(panel, {0, 2, 0}, std::to_string(rank::winCoins(L)));
    setText(panel, {0, 3, 0}, std::to_string(K));
    SaveData& save = SaveLoad::EnsureLoaded();
    save.Coins = addCoins(save.Coins, K);
    SaveLoad::SaveProgress();

    dusk::Image* bar = imageAt(panel, {0, 6, 0, 0});
    if (bar) bar->setFillAmount(barFill(CurrentPowerValue, CurrentPowerValueLimit));
    const float G = static_cast<float>(rank::winPower(L, Mykills));
    const float R = CurrentPowerValueLimit - CurrentPowerValue;
    auto& prefs = runtime().prefs();
    setText(panel, {0, 6, 1, 0}, std::to_string(L));
    if (R > G) {
        prefs.setInt(keys::kRankPower, sum32(CurrentPowerValue, G));
        startSequence(fillbar(barFill(CurrentPowerValue + G, CurrentPowerValueLimit), 0.01f, 0));
    } else if (R == G) {
        prefs.setInt(keys::kRankPower, 0);
        startSequence(fillbar(barFill(CurrentPowerValue + G, CurrentPowerValueLimit), 0.01f, 1));
    } else if (R < G) {
        RemainingPowervalue = G - R;
        prefs.setInt(keys::kRankPower, 0);
        startSequence(fillbar(barFill(CurrentPowerValue + R, CurrentPowerValueLimit), 0.01f, 1));
    }
}

dusk::Sequence GameController::fillbar(float total_num, float step, std::int32_t next) {
    dusk::Image* bar = imageAt(Game_Elements.LevelComplete.get(), {0, 6, 0, 0});
    for (;;) {
        const float fill = bar ? bar->fillAmount() : total_num;
        const int cmp = rank::compareAtTwoDecimals(fill, total_num);
        if (cmp < 0) {
            // The engine clamps the fill to 1, so a bar just short of full ends at 1.
            if (bar) bar->setFillAmount(fill + step);
            co_await dusk::waitRealSeconds(0.1);
            // The panel may have gone with its scene while this waited.
            bar = imageAt(Game_Elements.LevelComplete.get(), {0, 6, 0, 0});
            continue;
        }
        if (cmp > 0) {
            dusk::Log::error("Error: fillamount greater than total");
            co_return;
        }
        if (next == 1 || next == 2) {
            UpdateLevel();
            dusk::Log::info("UPDATELEVEL");
            calculateRemaiingRankOnWin(next);
        }
        co_return;
    }
}

void GameController::UpdateLevel() {
    if (!raiseProgress(&SaveData::Level1, currentLevel)) return;
    currentLevel = SaveData::Instance()->Level1;
    GameManager::Instance().CurrentLevel = currentLevel;
}

void GameController::calculateRemaiingRankOnWin(std::int32_t next) {
    (void)next;
    dusk::GameObject* panel = Game_Elements.LevelComplete.get();
    setText(panel, {0, 6, 1, 0}, std::to_string(currentLevel));
    float limit = 0.0f;
    if (rank::limit(currentLevel, limit)) CurrentPowerValueLimit = limit;
    auto& prefs = runtime().prefs();
    CurrentPowerValue = static_cast<float>(prefs.getInt(keys::kRankPower));
    if (CurrentPowerValueLimit - CurrentPowerValue > RemainingPowervalue) {
        if (dusk::Image* bar = imageAt(panel, {0, 6, 0, 0}))
            bar->setFillAmount(barFill(CurrentPowerValue, CurrentPowerValueLimit));
        setText(panel, {0, 6, 1, 0}, std::to_string(currentLevel));
        prefs.setInt(keys::kRankPower, sum32(CurrentPowerValue, RemainingPowervalue));
        startSequence(fillbar(
            barFill(CurrentPowerValue + RemainingPowervalue, CurrentPowerValueLimit), 0.01f, 0));
    }
}

// ---------------------------------------------------------------- controls

void GameController::complete() {
    GameManager::Instance().TaskComplete();
}

void GameController::ShowInstruction() {
    // A battle has no objectives: the instruction text stays as the scene has it.
    dusk::Log::warning("ShowInstruction: a team battle has no instructions");
}

void GameController::SwitchPlayer(int PlayerIndex, bool isActive) {
    if (PlayerIndex < 0 || PlayerIndex >= static_cast<int>(Players.size())) {
        dusk::Log::error("Player at index-> " + std::to_string(PlayerIndex) + " does not exist !");
        return;
    }
    if (PlayerMain && isActive) PlayerMain->setActive(false);
    currentPlayer = PlayerIndex;
    PlayerMain = Players[static_cast<std::size_t>(PlayerIndex)].PlayerObject;
    show(PlayerMain, true);
}

void GameController::PauseGame() {
    haltPlay(true);
}

void GameController::PauseGamewithoutstatus() {
    ShowAds(0);
    haltPlay(false);
}

void GameController::ResumeGame() {
    resumePlay();
}

void GameController::RetryLevel() {
    GameManager::Instance().GameStatusOn = 0;
    if (dusk::Scene* s = runtime().activeScene()) runtime().loadScene(s->buildIndex());
}

void GameController::NextLevel() {
    GameManager::Instance().GameStatusOn = 0;
    runtime().loadScene(sceneName(NextScene));
}

void GameController::MainMenu() {
    GameManager::Instance().GameStatusOn = 0;
    runtime().loadScene(sceneName(PreviousScene));
}

dusk::GameObject* GameController::lookRotatorHolder() const {
    dusk::GameObject* first = Players.empty() ? nullptr : Players[0].PlayerObject.get();
    return first ? first->child(0) : nullptr;
}

void GameController::normalsensitivity() {
    storeNormalSensitivity(Normal_sensitive.get(), lookRotatorHolder());
}

void GameController::scopesensitivitycall() {
    storeScopeSensitivity(Scope_sensitive.get(), lookRotatorHolder());
}

void GameController::destroyallplayers() {
    dusk::Log::info("enter");
    if (dusk::GameObject* body = runtime().find("Soldier_Ragdoll")) {
        runtime().destroy(body);
        dusk::Log::info("destroy");
    } else {
        dusk::Log::info("destroyNOT");
    }
}

}  // namespace duskline
