// The team-battle controller and its rank power steps.
#include "game/modes/game_controller.h"

#include <algorithm>
#include <cstdio>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/kit/kit.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"
#include "game/level/game_controller1.h"
#include "game/level/game_manager.h"
#include "game/modes/rank_power.h"
#include "game/progress/pref_keys.h"
#include "game/progress/save_data.h"

namespace duskline {
namespace {

// Runs a team battle from loading to result. awake() takes the rank from the save and start()
// settles the kill target and resets the shared state; update() then compares both team scores
// with the target each frame until one side gets there. The outcome goes to GameManager, and
// OnLevelCheck() starts endSequence(), which pays the coins and fills and shows the result panel.
// After a win, power is added to the rank bar, and fillbar() and promote() raise the rank when
// told to. GameManager holds the target, status and end flags that these steps share.
void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

// A float as the engine writes numbers: whole values without a fraction.
std::string numberText(float v) {
    // %g keeps six significant digits: 1500 prints as 1500, but 1234567 as 1.23457e+06. That does
    // for the log lines that use it.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

// With a target of 20, "failed" gives "pvp_mode_20_failed".
std::string pvpEvent(const char* what) {
    return "pvp_mode_" + std::to_string(GameManager::Instance().pvpCounter) + "_" + what;
}

// The panel children this controller writes into.
namespace slot {
const PanelSlot WonRankPower{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {0, 0, 0},
                             SlotHolds::Text,
                             "the rank power of the rank"};
const PanelSlot WonKillPower{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {0, 1, 0},
                             SlotHolds::Object,
                             "the kill power"};
const PanelSlot WonCoins{"Game_Elements.LevelComplete",
                         &Game_Dialogues::LevelComplete,
                         {0, 2, 0},
                         SlotHolds::Object,
                         "the win coins"};
const PanelSlot WonKillCoins{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {0, 3, 0},
                             SlotHolds::Text,
                             "the kill coins"};
const PanelSlot WonBar{"Game_Elements.LevelComplete",
                       &Game_Dialogues::LevelComplete,
                       {0, 6, 0, 0},
                       SlotHolds::Image,
                       "the rank bar"};
const PanelSlot WonRank{"Game_Elements.LevelComplete",
                        &Game_Dialogues::LevelComplete,
                        {0, 6, 1, 0},
                        SlotHolds::Text,
                        "the rank"};
// distributemyteamkills() writes the scoreboard by literal paths, {1, row, 0}, so this slot and
// the own-kills slots must change together with it.
const PanelSlot WonAllyKills{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {1, 3, 0},
                             SlotHolds::Text,
                             "an ally's kills"};
const PanelSlot WonOwnKills{"Game_Elements.LevelComplete",
                            &Game_Dialogues::LevelComplete,
                            {1, 4, 0},
                            SlotHolds::Text,
                            "the player's kills"};
const PanelSlot LostPower{"Game_Elements.LevelFailed",
                          &Game_Dialogues::LevelFailed,
                          {0, 0, 0},
                          SlotHolds::Object,
                          "the rank power"};
const PanelSlot LostKillPower{"Game_Elements.LevelFailed",
                              &Game_Dialogues::LevelFailed,
                              {0, 1, 0},
                              SlotHolds::Object,
                              "the kill power"};
const PanelSlot LostCoins{"Game_Elements.LevelFailed",
                          &Game_Dialogues::LevelFailed,
                          {0, 2, 0},
                          SlotHolds::Object,
                          "the win coins"};
const PanelSlot LostKillCoins{"Game_Elements.LevelFailed",
                              &Game_Dialogues::LevelFailed,
                              {0, 3, 0},
                              SlotHolds::Text,
                              "the kill coins"};
const PanelSlot LostBar{"Game_Elements.LevelFailed",
                        &Game_Dialogues::LevelFailed,
                        {0, 6, 0, 0},
                        SlotHolds::Image,
                        "the rank bar"};
const PanelSlot LostRank{"Game_Elements.LevelFailed",
                         &Game_Dialogues::LevelFailed,
                         {0, 6, 1, 0},
                         SlotHolds::Text,
                         "the rank"};
const PanelSlot LostOwnKills{"Game_Elements.LevelFailed",
                             &Game_Dialogues::LevelFailed,
                             {1, 4, 0},
                             SlotHolds::Text,
                             "the player's kills"};
// What validate() asks of the scene: the slots the results are read from.
const PanelSlot* const kChecked[] = {&WonRankPower, &WonKillCoins,  &WonRank,  &WonAllyKills,
                                     &WonOwnKills,  &LostKillCoins, &LostRank, &LostOwnKills,
                                     &WonBar,       &LostBar};
}  // namespace slot

constexpr std::int32_t kDefaultKillTarget = 10;
// Child positions under voices. The highest is 10, hence the 11 children validate() asks for.
constexpr int kVoiceStartA = 0, kVoiceStartB = 10, kVoiceLeading = 3, kVoiceTrailing = 4,
              kVoicePlayers37 = 5, kVoiceEnemies35 = 6, kVoiceVictory = 8, kVoiceDefeat = 9;

}  // namespace

void GameController::fields(dusk::FieldVisitor& v) {
    v("menu", menu);
    v("next", next);
    sharedFields(v);
    // The scores a battle starts from (0 in the shipped scenes; a drill of the end panels
    // starts one kill short).
    v("EnemyKills", EnemyKills);
    v("Playerkills", Playerkills);
    sideFields(v);
}

void GameController::validate(std::vector<std::string>& problems) const {
    // The five slots held as SlotHolds::Object are not in kChecked, so this check does not cover
    // them.
    checkSlots(Game_Elements, slot::kChecked, problems);
    checkSlot("Ekill", Ekill.get(), {0}, SlotHolds::Text, "the enemy side's score", problems);
    checkSlot("Pkill", Pkill.get(), {0}, SlotHolds::Text, "the player's side's score", problems);
    if (!voices.get() || voices->childCount() < 11)
        problems.push_back("voices: needs 11 children (announcer lines 0 to 10)");
}

void GameController::declareMessages(dusk::MessageTable& t) {
    declareLevelControls(t, kComplete | kSliders | kCharacters);
    t.on("PauseGame", &GameController::pauseGameControl);
    t.on("PauseGamewithoutstatus", &GameController::PauseGamewithoutstatus);
    t.on("destroyallplayers", &GameController::destroyallplayers);
}

// ---------------------------------------------------------------- set-up and start

void GameController::awake() {
    GameManager& gm = GameManager::Instance();
    if (!gm.Initialized) gm.InitializeGame();
    SaveData& save = SaveLoad::EnsureLoaded();
    gm.CurrentLevel = save.Level1;
    currentLevel = save.Level1;
    // For rank 1 the limit is 100. A saved rank below 1 makes limit() return false with the limit
    // at 0; the battle still goes on after the logged error.
    if (!rank::limit(currentLevel, CurrentPowerValueLimit))
        dusk::Log::error("Error: calculation error in rank power");
    dusk::Log::info(" Current level " + std::to_string(currentLevel));
    dusk::Log::info(" currentpowervaluelimit " + numberText(CurrentPowerValueLimit));
    gm.levelend = false;
    restoreSliders();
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
    // An empty status keeps the last battle's result from being read as this one's.
    gm.GameStatus.clear();
    // Time and sound are set running whatever state they were in when the scene was loaded.
    runtime().time().timeScale = 1.0f;
    dusk::Audio(context()).setPaused(false);
    gm.GameStatusOn = 0;
    const int draw = runtime().random().range(1, 3);
    // A draw of 2 picks child 10; any other picks child 0.
    startVoice_ = draw == 2 ? kVoiceStartB : kVoiceStartA;
    playVoice(startVoice_);
    ActivateLevel();
}

void GameController::ActivateLevel() {
    keepOnlyLevel(Levels, currentLevel);
}

// ---------------------------------------------------------------- every frame

void GameController::update() {
    // Once decided, the battle is not looked at again: the winner's counter is already back at 0,
    // and a body that goes late can still raise a score.
    if (stopUpdate) return;
    if (!isTeamBattleScene(activeSceneName())) return;
    GameManager& gm = GameManager::Instance();
    // Before the decision below, which zeroes the winning side's counter: the boxes keep the
    // deciding score, since nothing writes them once the battle is decided.
    showScores();

    if (EnemyKills >= gm.pvpCounter || Playerkills >= gm.pvpCounter) {
        char line[128];
        std::snprintf(line, sizeof line, "Battle decided after %.1f s: enemy %d, your team %d",
                      runtime().time().timeSinceLevelLoad, EnemyKills, Playerkills);
        dusk::Log::info(line);
    }
    // The enemy side is tested first, so when both sides reach the target in the same frame the
    // battle is lost.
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
        // Speaks once, when the enemy side stands at exactly the given score. With 15 enemy kills,
        // 12 on the player's side plays the trailing line and 18 the leading one; a 15 to 15 tie
        // plays neither but still uses up the flag.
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

void GameController::showScores() {
    if (EnemyKills != shownEnemyKills_) {
        putText(Ekill.get(), {0}, std::to_string(EnemyKills));
        shownEnemyKills_ = EnemyKills;
    }
    if (Playerkills != shownPlayerkills_) {
        putText(Pkill.get(), {0}, std::to_string(Playerkills));
        shownPlayerkills_ = Playerkills;
    }
}

void GameController::playVoice(int child) {
    playVoiceLine(static_cast<std::size_t>(child));
    dusk::Log::info("voice " + std::to_string(child));
}

// ---------------------------------------------------------------- the end

void GameController::OnLevelCheck(int reasonIndex) {
    GameManager& gm = GameManager::Instance();
    ObjectivesLeft = gm.Objectives;
    // endStarted_ lets the sequence start once only; a second report would otherwise show the
    // panel and pay the coins again.
    if (!endStarted_) {
        endStarted_ = true;
        startSequence(endSequence());
    }
    gm.levelend = true;
    if (gm.GameStatus == kStatusLost && ReasonBased) SetGameOverReason(reasonIndex);
}

void GameController::onFinish() {
    // start() and RetryLevel() put this back to 0.
    GameManager::Instance().GameStatusOn = 1;
    dusk::Log::info("end");
}

dusk::Sequence GameController::endSequence() {
    GameManager& gm = GameManager::Instance();
    // Pending delayed calls are dropped so that none fires into the end.
    cancelAllInvokes();
    gm.PauseTimer();
    calculateRankOnLose();
    // Any status other than kStatusLost, an empty one included, is handled as a win.
    if (gm.GameStatus == kStatusLost) {
        co_await dusk::waitSeconds(GameLooseDelay);
        show(Game_Elements.LevelFailed, true);
        playVoice(kVoiceDefeat);
        distributemyteamkills(true);
        show(Ending, true);
        logUsage(pvpEvent("failed"), "failed");
        show(team1, false);
        show(team2, false);
        logPanel("LevelFailed", Game_Elements.LevelFailed.get());
        co_await dusk::waitSeconds(1.0);
    } else {
        auto& prefs = runtime().prefs();
        // Winning to 10 opens the 20 battle and winning to 20 the 40 battle; another target opens
        // nothing. The keys are set before the first wait of this branch, so leaving during the
        // delay does not lose them.
        if (gm.pvpCounter == 10) prefs.setInt(keys::kPvp20Open, 1);
        if (gm.pvpCounter == 20) prefs.setInt(keys::kPvp40Open, 1);
        distributemyteamkills(false);
        co_await dusk::waitSeconds(GameWinDelay);
        calculateRankOnWin();
        show(Game_Elements.LevelComplete, true);
        playVoice(kVoiceVictory);
        logPanel("LevelComplete", Game_Elements.LevelComplete.get());
        // The menu and next objects and the usage event follow 5 seconds after the panel; on a
        // loss, Ending and the event follow the panel at once.
        co_await dusk::waitSeconds(5.0);
        show(menu, true);
        show(next, true);
        show(Ending, true);
        logUsage(pvpEvent("completed"), "completed");
        show(team1, false);
        show(team2, false);
        co_await dusk::waitSeconds(1.0);
    }
    ShowAds(0);
}

void GameController::logPanel(const char* name, dusk::GameObject* panel) const {
    // A line reads like "Result LevelFailed: [name text] [name text]", with one bracket for each
    // text that is not empty; an unset panel logs nothing.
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
    // Splits what the player did not kill among four allies: three random shares, then the rest in
    // the fourth row. With a target of 20, 8 own kills and draws of 5, 3 and 1, the rows show 5,
    // 3, 1, 3 and 8, which add up to 20.
    for (int row = 0; row < 3; ++row) {
        const std::int32_t k = runtime().random().range(0, r);
        putText(panel, {1, row, 0}, std::to_string(k));
        r -= k;
    }
    putText(panel, {1, 3, 0}, std::to_string(r));
    putText(panel, {1, 4, 0}, std::to_string(Mykills));
}

void GameController::ShowAds(std::int32_t id) {
    (void)id;
    if (dusk::Services* s = context().services()) s->advertising.showInterstitial(3);
}

// ---------------------------------------------------------------- rank power

namespace {
// Shared by raisePower() and raiseRemainingPower(), so both steps move the same bar. It must stay
// below slot::WonBar, since objects in one file are built in order.
const RankedLevelController::RankBar kBar{slot::WonBar, true};
}

// Nothing here raises the power, so the bar and rank are written as they stood. Kill coins still
// count: at rank 3 with 8 kills, 8 * (2 * 3 + 5) = 88.
void GameController::calculateRankOnLose() {
    show(kills, false);
    const std::int32_t K = rank::killCoins(currentLevel, Mykills);
    putText(Game_Elements, slot::LostPower, "0");
    putText(Game_Elements, slot::LostKillPower, "0");
    putText(Game_Elements, slot::LostCoins, "0");
    putText(Game_Elements, slot::LostKillCoins, std::to_string(K));
    if (dusk::Image* bar = slotImage(Game_Elements, slot::LostBar))
        bar->setFillAmount(barFill(CurrentPowerValue));
    putText(Game_Elements, slot::LostRank, std::to_string(currentLevel));
    payCoins(K);
}

// Writes the rewards, then the bar and rank as they stood before the win, and only then hands over
// the gain. At rank 3 with 8 kills the rank power is 50 * 3 = 150 and the kill power (2 * 3 + 8) *
// 8 = 112, so raisePower() gets 262.
void GameController::calculateRankOnWin() {
    show(kills, false);
    const std::int32_t L = currentLevel;
    const std::int32_t K = rank::killCoins(L, Mykills);
    putText(Game_Elements, slot::WonRankPower, std::to_string(rank::rankPower(L)));
    putText(Game_Elements, slot::WonKillPower, std::to_string(rank::killPower(L, Mykills)));
    putText(Game_Elements, slot::WonCoins, std::to_string(rank::winCoins(L)));
    putText(Game_Elements, slot::WonKillCoins, std::to_string(K));
    payCoins(K);

    if (dusk::Image* bar = slotImage(Game_Elements, slot::WonBar))
        bar->setFillAmount(barFill(CurrentPowerValue));
    putText(Game_Elements, slot::WonRank, std::to_string(L));
    raisePower(kBar, static_cast<float>(rank::winPower(L, Mykills)));
}

// The callback decides by next: 1 or 2 leads to promote(), another value leaves the rank alone. It
// keeps a pointer to this controller, which must therefore outlive the sequence.
dusk::Sequence GameController::fillbar(float total_num, float step, std::int32_t next) {
    return fillRankBar(slot::WonBar, total_num, step, [this, next](const dusk::Image*) {
        if (next == 1 || next == 2) promote(next);
    });
}

// The rank goes up first, because the next step reads currentLevel for the rank text and the new
// limit.
void GameController::promote(std::int32_t next) {
    UpdateLevel();
    dusk::Log::info("UPDATELEVEL");
    calculateRemaiingRankOnWin(next);
}

// Names the same save field that awake() takes the rank from; the two must agree.
void GameController::UpdateLevel() {
    raiseRank(&SaveData::Level1);
}

void GameController::calculateRemaiingRankOnWin(std::int32_t next) {
    (void)next;
    putText(Game_Elements, slot::WonRank, std::to_string(currentLevel));
    // limit() writes 0 to its output when it fails, so a local takes the result and the old limit
    // is kept for a rank below 1.
    float limit = 0.0f;
    if (rank::limit(currentLevel, limit)) CurrentPowerValueLimit = limit;
    // The power is taken again from the stored preference, as the value start() loaded may be out
    // of date after raisePower().
    CurrentPowerValue = static_cast<float>(runtime().prefs().getInt(keys::kRankPower));
    raiseRemainingPower(kBar);
}

// ---------------------------------------------------------------- controls

void GameController::ShowInstruction() {
    // A battle has no objectives: the instruction text stays as the scene has it.
    dusk::Log::warning("ShowInstruction: a team battle has no instructions");
}

void GameController::PauseGamewithoutstatus() {
    ShowAds(0);
    haltPlay(false);
}

void GameController::RetryLevel() {
    // Cleared before the reload, so that no object of the new scene can find the old 1 before
    // start() clears it.
    GameManager::Instance().GameStatusOn = 0;
    reloadScene();
}

void GameController::destroyallplayers() {
    dusk::Log::info("enter");
    // One call destroys at most one object, the one find() returns for this name; when there is
    // none the call only logs.
    if (dusk::GameObject* body = runtime().find("Soldier_Ragdoll")) {
        runtime().destroy(body);
        dusk::Log::info("destroy");
    } else {
        dusk::Log::info("destroyNOT");
    }
}

}  // namespace duskline
