// The story-mission level controller.
#include "game/level/game_controller1.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"

namespace duskline {
namespace {

// References the scene leaves unset are skipped, so callers can switch optional objects without
// checking them first.
void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

// The parts join into one name: level 3 with "failed" gives "story_mode_level_3_failed".
std::string eventName(std::int32_t level, const char* what) {
    return "story_mode_level_" + std::to_string(level) + "_" + what;
}

// The whole-number part of a float, toward zero, kept inside 32 bits.
std::int32_t truncated(float v) {
    // NaN has to be caught first: clamping would pass it through, since each comparison with it is
    // false, and converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    // The work is done in double because float cannot hold 2147483647. It would round to
    // 2147483648, and a value clamped to that would overflow the cast below.
    double t = std::trunc(static_cast<double>(v));
    t = std::clamp(t, double(std::numeric_limits<std::int32_t>::min()),
                   double(std::numeric_limits<std::int32_t>::max()));
    return static_cast<std::int32_t>(t);
}

// Needs both an audio source on the given object and a clip; with either one absent the level goes
// on in silence. The object passed here is the controller's effects object, not a character.
void playEffect(dusk::GameObject* player, const dusk::AssetRef<dusk::AudioClip>& clip) {
    dusk::AudioSource* source = player ? player->getComponent<dusk::AudioSource>() : nullptr;
    if (source && clip) source->playOneShot(clip);
}

// The panel children this controller writes into.
namespace slot {
// A slot's numbers are child indexes from 0, walked down from the panel: {0, 1, 0} is the panel's
// first child, then that one's second child, then its first. Reordering children in the scene
// therefore means changing the paths here.
const PanelSlot FailedKillCoins{"Game_Elements.LevelFailed",
                                &Game_Dialogues::LevelFailed,
                                {0, 1, 0},
                                SlotHolds::Text,
                                "kills x 10"};
const PanelSlot FailedCoins{"Game_Elements.LevelFailed",
                            &Game_Dialogues::LevelFailed,
                            {0, 2, 0},
                            SlotHolds::Text,
                            "kills x 10"};
const PanelSlot FailedKills{"Game_Elements.LevelFailed",
                            &Game_Dialogues::LevelFailed,
                            {0, 3, 0},
                            SlotHolds::Text,
                            "the kills"};
const PanelSlot FailedLevel{"Game_Elements.LevelFailed",
                            &Game_Dialogues::LevelFailed,
                            {0, 6, 1, 0},
                            SlotHolds::Text,
                            "the level number"};
const PanelSlot WonKillCoins{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {0, 1, 0},
                             SlotHolds::Text,
                             "kills x 10"};
const PanelSlot WonReward{"Game_Elements.LevelComplete",
                          &Game_Dialogues::LevelComplete,
                          {0, 2, 0},
                          SlotHolds::Text,
                          "the coin reward"};
const PanelSlot WonKills{"Game_Elements.LevelComplete",
                         &Game_Dialogues::LevelComplete,
                         {0, 3, 0},
                         SlotHolds::Text,
                         "the kills"};
// The one slot that stands for a whole object instead of a text: OnLevelStatus hides it after the
// last playable level, so it is fetched with slotObject and not slotText.
const PanelSlot WonNextLevel{"Game_Elements.LevelComplete",
                             &Game_Dialogues::LevelComplete,
                             {0, 5},
                             SlotHolds::Object,
                             "the next-level control"};
const PanelSlot Statement{"Game_Elements.MissionStatement",
                          &Game_Dialogues::MissionStatement,
                          {0},
                          SlotHolds::Text,
                          "the statement"};
// validate() checks the slots through this list, so a slot added above must be entered here too,
// or a scene that lacks it goes unreported.
const PanelSlot* const kAll[] = {&FailedKillCoins, &FailedCoins,  &FailedKills,
                                 &FailedLevel,     &WonKillCoins, &WonReward,
                                 &WonKills,        &WonNextLevel, &Statement};
}  // namespace slot

const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};
const char* kNoObjectives = "No Objectives have been defined in the inspector !";

}  // namespace

// Gives nullptr in three cases: no panel, no child at the path, or a child without a text
// component.
dusk::Text* textAt(dusk::GameObject* panel, std::initializer_list<int> path) {
    dusk::GameObject* o = panel ? panel->childAt(path) : nullptr;
    return o ? o->getComponent<dusk::Text>() : nullptr;
}

void putText(dusk::GameObject* panel, std::initializer_list<int> path, const std::string& value) {
    if (dusk::Text* t = textAt(panel, path)) t->text = value;
}

std::string formatClock(std::int32_t minutes, std::int32_t seconds) {
    auto two = [](std::int32_t n) {
        // Widened to 64 bits before negating, because the smallest 32-bit value has no positive
        // counterpart. The sign is put back after padding, so 5 becomes "05" and -5 becomes "-05".
        std::string digits = std::to_string(n < 0 ? -std::int64_t(n) : std::int64_t(n));
        if (digits.size() < 2) digits.insert(0, 1, '0');
        return (n < 0 ? "-" : "") + digits;
    };
    return two(minutes) + ":" + two(seconds);
}

void GameController1::fields(dusk::FieldVisitor& v) {
    sharedFields(v);
    v("LevelEnded", LevelEnded);
}

// Collects every problem instead of stopping at the first, so one run reports missing panel slots,
// bad LevelEnded calls and the missing effects object together.
void GameController1::validate(std::vector<std::string>& problems) const {
    checkSlots(Game_Elements, slot::kAll, problems);
    dusk::validateBoundCalls(LevelEnded, "LevelEnded", problems);
    checkEffectsParent(problems);
}

void GameController1::checkEffectsParent(std::vector<std::string>& problems) const {
    bool haveSfx = false;
    if (const dusk::Scene* scene = object().scene()) {
        // Searches depth first through the whole hierarchy, since the object may sit at any depth.
        // The lambda receives itself as an argument because it has no name to recurse by, and the
        // loop condition ends the descent once a match is found.
        auto walk = [&](auto&& self, const dusk::GameObject& o) -> void {
            if (o.name == "SFXController") haveSfx = true;
            for (std::size_t i = 0; i < o.childCount() && !haveSfx; ++i) self(self, *o.child(i));
        };
        for (const auto& root : scene->roots()) walk(walk, *root);
    }
    if (!haveSfx) problems.push_back("the scene has no object named \"SFXController\"");
}

void GameController1::declareMessages(dusk::MessageTable& t) {
    declareLevelControls(t, kComplete | kSliders | kCharacters);
    t.on("PauseGame", &GameController1::PauseGame);
    // Bound to the one-argument wrapper, which supplies the second argument of DeactivatePlayer as
    // true.
    t.on("DeactivatePlayer", &GameController1::deactivatePlayerControl);
}

// Level numbers start at 1 and the list at 0, so level 1 reads Levels[0]. With five levels, 0 and
// 6 both give the shared empty record, which lets callers read it without a check. Callers keep
// references into Levels, so the list must not be resized while a level runs.
const Level_Data& GameController1::record() const {
    static const Level_Data empty;
    if (currentLevel < 1 || currentLevel > static_cast<std::int32_t>(Levels.size())) return empty;
    return Levels[static_cast<std::size_t>(currentLevel - 1)];
}

// ---------------------------------------------------------------- start

void GameController1::awake() {
    restoreSliders();
}

void GameController1::start() {
    GameManager& gm = GameManager::Instance();
    // Status and time scale outlive a level: a leftover loss status would make OnLevelCheck judge
    // the new level lost, and OnLevelStatus leaves time stopped at 0.
    gm.GameStatus.clear();
    context().time().timeScale = 1.0f;
    dusk::Audio(context()).setPaused(false);

    // Has to come before the first record() call, which picks the record by this number.
    currentLevel = gm.CurrentLevel;
    currentPlayer = gm.CurrentPlayer;
    StartLevel = gm.CurrentLevel;
    StartPlayer = gm.CurrentPlayer;
    if (currentLevel < 1 || currentLevel > static_cast<std::int32_t>(Levels.size()))
        dusk::Log::error("Level->" + std::to_string(currentLevel) +
                         " has not been assigned in the inspector !");

    isTimerEnabled = record().isTimeBased;
    show(Game_Elements.Timer, isTimerEnabled);

    if (!gm.Initialized) InitializeGame();
    initializeLevelHook();
    InitializeAudio(&object(), "FX_AudioSource");
    // Found by the name just handed to InitializeAudio, so the two strings must match and the
    // lookup must come second.
    FX_AudioSource = context().runtime().find("FX_AudioSource");
    SpawnPlayers();
    // Sets the objective count and the time limit, so it must run before the finish point and the
    // first timer tick, which depend on them.
    ActivateLevel();
    if (!record().Objectives.empty()) ActivateFinishPoint();
    if (isTimerEnabled) {
        // Registered before the first tick: a loss in that tick ends the level, and the end
        // sequence must find the repeating call to cancel it.
        invokeRepeating([this] { GameTimer(); }, 1.0f, 1.0f);
        // Ticks once at once so the clock does not show its placeholder for a second. That tick
        // already counts: with a limit of 120 and an objective open, the first display is 01:59.
        GameTimer();
    }
    if (logsUsageEvents()) logUsage(eventName(currentLevel, "started"), "started");
}

void GameController1::InitializeGame() {
    GameManager::Instance().InitializeGame();
}

void GameController1::InitializeAudio(dusk::GameObject* obj, const std::string& name) {
    (void)obj;
    createEffectsSource(name);
}

// ---------------------------------------------------------------- characters

void GameController1::SpawnPlayers() {
    const auto n = static_cast<std::int32_t>(Players.size());
    if (n == 0) return;
    const Level_Data& r = record();
    // The record's index counts from 0 while currentPlayer counts from 1, so choosing character 3
    // means list entry 2.
    const std::int32_t p = r.PrimaryPlayer.PlayerIndex;
    auto valid = [n](std::int32_t i) { return i >= 0 && i < n; };
    const bool chosenCounts = GameManager::Instance().SessionStatus == 1;
    // A chosen character below 1 is as unassigned as one beyond the list, when it is used.
    if (currentPlayer - 1 >= n || (chosenCounts && currentPlayer < 1)) {
        dusk::Log::error("Player->" + std::to_string(currentPlayer) +
                         " has not been assigned in the inspector !");
        // Leaves the secondary characters unplaced as well, whereas a bad primary index below is
        // logged and the secondary ones are still handled.
        return;
    }
    if (!valid(p)) {
        dusk::Log::error("Player at Index->" + std::to_string(p) +
                         " has not been assigned in the inspector !");
    } else {
        // The player's own choice is used while the session status is 1; otherwise the character
        // named by the level's record is.
        const std::int32_t chosen = chosenCounts ? currentPlayer - 1 : p;
        SetPlayerPosition(Players[static_cast<std::size_t>(chosen)].PlayerObject.get(),
                          r.PrimaryPlayer.SpawnPoint.get());
        SwitchPlayer(chosen, true);
    }
    if (!r.EnableSecondarySpawns) return;
    if (r.SecondaryPlayers.empty()) {
        dusk::Log::warning("You have not specified any secondary players for Level->" +
                           std::to_string(currentLevel));
        return;
    }
    // Entries are judged one by one, so a wrong one is logged and the rest still reach their spawn
    // points.
    for (const PlayerSpawn& s : r.SecondaryPlayers) {
        if (s.PlayerIndex == p) {
            dusk::Log::error("Secondary player at Index->" + std::to_string(s.PlayerIndex) +
                             " already specified as primary !");
        } else if (!valid(s.PlayerIndex)) {
            dusk::Log::error("Player at Index->" + std::to_string(s.PlayerIndex) +
                             " has not been assigned in the inspector !");
        } else {
            SetPlayerPosition(Players[static_cast<std::size_t>(s.PlayerIndex)].PlayerObject.get(),
                              s.SpawnPoint.get());
        }
    }
}

void GameController1::SetPlayerPosition(dusk::GameObject* Player, dusk::GameObject* Position) {
    // Without a spawn point the character stays where the scene put it.
    if (!Player || !Position) return;
    Player->setPositionAndRotation(Position->position(), Position->rotation());
}

void GameController1::SwitchControls() {
    for (std::size_t i = 0; i < Players.size(); ++i)
        if (static_cast<std::int32_t>(i) == currentPlayer) show(Players[i].PlayerObject, true);
}

void GameController1::DeactivatePlayer(std::int32_t PlayerIndex, bool isActive) {
    (void)PlayerIndex;
    // Passing true is what hides the controlled character; false changes nothing.
    if (isActive) show(PlayerMain, false);
}

// ---------------------------------------------------------------- level and objectives

void GameController1::ActivateLevel() {
    keepOnlyLevel(Levels, currentLevel);
    const Level_Data& r = record();
    // The game state's count is the one that GameTimer and OnLevelCheck judge by. ObjectivesLeft
    // is a copy, refreshed at each evaluation of an undecided level.
    GameManager::Instance().Objectives = static_cast<std::int32_t>(r.Objectives.size());
    ObjectivesLeft = GameManager::Instance().Objectives;
    // Set for levels without a timer too, because CalculateRewardAmount works out the share of
    // time left from it.
    LevelTime = static_cast<float>(r.timeLimit());
}

// Needs at least one objective, as it indexes the list in each branch; the callers check that
// first. It does not move FinishCount, ShowInstruction does. With three objectives, count 0 shows
// marker 0, count 1 swaps marker 0 for 1, count 2 swaps 1 for 2, and count 3 only hides marker 2.
void GameController1::ActivateFinishPoint() {
    const auto& O = record().Objectives;
    const auto N = static_cast<std::int32_t>(O.size());
    const std::int32_t F = FinishCount;
    auto marker = [&](std::int32_t i, bool on) {
        show(O[static_cast<std::size_t>(i)].FinishPoint, on);
    };
    if (F == 0) {
        marker(0, true);
        startSequence(waitmissionstatement());
        dusk::Log::info("Finsih1");
    } else if (F >= N) {
        // All statements shown: the level is over. (More confirmations than statements
        // would put the count past the list; that is over too.)
        marker(std::min(F, N) - 1, false);
        dusk::Log::info("Finsih2");
    } else {
        marker(F - 1, false);
        marker(F, true);
        startSequence(waitmissionstatement());
        dusk::Log::info("Finsih3");
    }
}

dusk::Sequence GameController1::waitmissionstatement() {
    const auto& O = record().Objectives;
    const std::size_t F = static_cast<std::size_t>(FinishCount);
    // With the count past the last statement the text stays as it was.
    if (F < O.size()) {
        if (dusk::Text* t = slotText(Game_Elements, slot::Statement))
            t->text = O[F].MissionStatement;
    }
    // The text is filled in before this wait and the panel shown after it, so the panel does not
    // open on the previous statement.
    co_await dusk::waitSeconds(1.0);
    show(Game_Elements.MissionStatement, true);
    PauseGame(0);
    dusk::Log::info("mission");
}

void GameController1::ShowInstruction() {
    const auto& O = record().Objectives;
    // The unsigned conversion turns a negative count into a huge one, so the single test below
    // rejects both ends.
    const std::size_t F = static_cast<std::size_t>(FinishCount);
    if (F >= O.size()) {
        dusk::Log::warning("ShowInstruction: every objective of Level->" +
                           std::to_string(currentLevel) + " has been shown already");
        return;
    }
    if (dusk::Text* t = Game_Elements.InstructionText.get()) t->text = O[F].Instruction;
    // Counts even when the scene has no instruction text, so progress through the objectives does
    // not hang on a display element. The test above keeps the count from passing the number of
    // objectives.
    FinishCount = static_cast<std::int32_t>(F) + 1;
}

// ---------------------------------------------------------------- timer

void GameController1::GameTimer() {
    if (TimerPaused) return;
    GameManager& gm = GameManager::Instance();
    const bool lost = gm.GameStatus == kStatusLost;
    // Runs down to -1 and stops there. Zero is thus met on a single tick, which is what lets the
    // loss below be reported once. The clock also stands still once the level is lost or no
    // objective is left.
    if (LevelTime >= 0.0f && !lost && gm.Objectives >= 1) LevelTime -= 1.0f;
    // Splits whole seconds into clock parts: 125 gives 2 minutes and 125 - 120 = 5 seconds, shown
    // as "02:05".
    const std::int32_t s = truncated(LevelTime);
    minutes = s / 60;
    seconds = s - minutes * 60;
    time = formatClock(minutes, seconds);
    if (dusk::Text* t = Game_Elements.Timer_txt.get()) t->text = time;

    // The warning covers 15 down to 1. The sound is switched off again in the same tick if the
    // objectives were finished meanwhile.
    if (LevelTime > 0.0f && LevelTime <= 15.0f) {
        if (dusk::Text* t = Game_Elements.Timer_txt.get()) t->color = kRed;
        show(SFX_Elements.CountDown, true);
        if (gm.Objectives <= 0) show(SFX_Elements.CountDown, false);
    } else if (LevelTime == 0.0f && !lost && gm.Objectives >= 1) {
        show(SFX_Elements.CountDown, false);
        // The loss is passed to the game state; what it means for the level is settled in
        // OnLevelCheck.
        gm.GameLoose(0);
    }
}

// ---------------------------------------------------------------- evaluation

void GameController1::OnLevelCheck(std::int32_t reasonIndex) {
    GameManager& gm = GameManager::Instance();
    const std::int32_t k = gm.Objectives;
    const bool lost = gm.GameStatus == kStatusLost;

    if (levelDecided()) {
        // The level's end sequence runs already: no second payment or result panel. A late
        // loss report keeps the status it set, so a further one is still told apart.
        dusk::Log::info("Level->" + std::to_string(currentLevel) + " is already " +
                        (decided_ == Outcome::Won ? "won" : "lost") + ": " +
                        (lost ? "loss" : "objective") + " report ignored");
        return;
    }
    ObjectivesLeft = k;

    // Objectives remain and nothing is lost, so this report only moves the player on to the next
    // one.
    if (k >= 1 && !lost) {
        if (!record().Objectives.empty())
            ActivateFinishPoint();
        else
            dusk::Log::warning(kNoObjectives);
        return;
    }
    if (k != 0) {
        // A count below 0 without a loss decides nothing.
        if (!lost) return;
        // Set before rewards and listeners run, so a report they cause finds the level decided and
        // cannot pay or start the end sequence again.
        decided_ = Outcome::Lost;
        DisableAudio();
        // Also fills in the result texts, and so comes before the end sequence that shows the
        // panel.
        if (paysOnLoss()) GiveRewards();
        if (ReasonBased) SetGameOverReason(reasonIndex);
        playEffect(FX_AudioSource.get(), SFX_Elements.LevelFailedSFX);
        tellLevelEnded(reasonIndex);
        startSequence(OnLevelStatus());
        return;
    }
    // No objectives left. A loss reported while the count is 0 already (a level without
    // objectives) comes here too; its end sequence then shows the failure panel.
    decided_ = lost ? Outcome::Lost : Outcome::Won;
    if (!record().Objectives.empty())
        ActivateFinishPoint();
    else
        dusk::Log::warning(kNoObjectives);
    // Here payment depends on the level's own record, while the loss branch above asks
    // paysOnLoss().
    if (record().GiveReward) GiveRewards();
    DisableAudio();
    playEffect(FX_AudioSource.get(), SFX_Elements.LevelCompleteSFX);
    tellLevelEnded(lost ? reasonIndex : 0);
    startSequence(OnLevelStatus());
}

void GameController1::tellLevelEnded(std::int32_t reasonIndex) {
    dusk::deliverBoundCalls(LevelEnded, dusk::MessageArg(int(reasonIndex)), object().path());
}

void GameController1::onFinish() {
    GameManager::Instance().GameStatusOn = 1;
}

void GameController1::GiveRewards() {
    const auto& W = record().RewardLevels;
    if (W.empty() || W[0].RewardInfo.empty()) {
        dusk::Log::error("No rewards have been defined in the inspector !");
        return;
    }
    // The entries of the first reward window drive the loop. CalculateRewardAmount then looks up
    // the same entry number in the window that fits the time left.
    const auto& E = W[0].RewardInfo;
    GameManager& gm = GameManager::Instance();
    // Computed in 64 bits because kills times 10 can exceed the 32-bit range.
    const std::int64_t killCoins = std::int64_t(Mykills) * 10;
    for (std::size_t i = 0; i < E.size(); ++i) {
        if (E[i].RewardType == RewardTypes::Coins) {
            auto put = [this](const PanelSlot& at, std::int64_t value) {
                if (dusk::Text* t = slotText(Game_Elements, at)) t->text = std::to_string(value);
            };
            // The texts of both result panels are written whatever the outcome; OnLevelStatus
            // later shows just one of the panels.
            put(slot::FailedKillCoins, killCoins);
            put(slot::FailedCoins, killCoins);
            put(slot::FailedKills, Mykills);
            put(slot::WonKillCoins, killCoins);
            put(slot::WonReward, E[0].RewardAmount);
            put(slot::WonKills, Mykills);
            put(slot::FailedLevel, currentLevel);

            const bool lost = gm.GameStatus == kStatusLost;
            // A loss pays for kills alone. With 12 kills and a reward of 200, a win pays 120 + 200
            // = 320 and a loss 120.
            payCoins(lost ? killCoins : killCoins + E[0].RewardAmount);
        } else {
            // Types other than coins go through no payment here: the amount is kept in
            // Rewardamount and logged.
            const std::int32_t a = CalculateRewardAmount(static_cast<std::int32_t>(i));
            Rewardamount = a;
            dusk::Log::info("Reward # " + std::to_string(i) + "-> " + std::to_string(a) + " " +
                            std::string(dusk::enumName(E[i].RewardType)));
        }
    }
}

std::int32_t GameController1::CalculateRewardAmount(std::int32_t index) {
    const Level_Data& r = record();
    const std::int32_t limit = r.timeLimit();
    // A level with a zero time limit has all of it left: there is nothing to divide by.
    TimePerct = limit != 0 ? LevelTime / static_cast<float>(limit) * 100.0f : 100.0f;
    // Cut toward zero before the windows are compared: 45 of 120 seconds left is 37.5 percent and
    // counts as 37. A clock at -1 of 120 gives -0.83 and counts as 0.
    const std::int32_t t = truncated(TimePerct);
    for (const Reward_Data& w : r.RewardLevels) {
        // Both ends of a window belong to it. If windows overlap, the later one in the list wins;
        // if none fits, the value from the previous call is returned, 0 at first.
        if (w.MinTime <= t && t <= w.MaxTime && index >= 0 &&
            index < static_cast<std::int32_t>(w.RewardInfo.size()))
            reward = w.RewardInfo[static_cast<std::size_t>(index)].RewardAmount;
    }
    return reward;
}

dusk::Sequence GameController1::OnLevelStatus() {
    // Ends the repeating timer, so the clock does not run on or report a loss during the delays
    // below.
    cancelAllInvokes();
    show(SFX_Elements.CountDown, false);
    dusk::Log::info("Levelend");
    // Goes by the stored decision and not the game status, which a late loss report may have
    // changed after a win.
    if (decided_ == Outcome::Lost) {
        co_await dusk::waitSeconds(GameLooseDelay);
        GameManager::Instance().GameStatusOn = 1;
        show(Game_Elements.LevelFailed, true);
        logUsage(eventName(currentLevel, "failed"), "failed");
    } else {
        // Done before the delay, so leaving the scene while waiting does not cost the player the
        // progress.
        UpdateLevel();
        co_await dusk::waitSeconds(GameWinDelay);
        GameManager::Instance().GameStatusOn = 1;
        // After the last playable level there is nothing to go on to; NextLevel refuses by the
        // same test.
        if (currentLevel == PlayableLevels) {
            if (dusk::GameObject* next = slotObject(Game_Elements, slot::WonNextLevel))
                next->setActive(false);
        }
        show(Game_Elements.LevelComplete, true);
        logUsage(eventName(currentLevel, "completed"), "completed");
    }
    co_await dusk::waitSeconds(2.0);
    // Stops play behind the result panel. The next start() sets the scale back to 1.
    context().time().timeScale = 0.0f;
    ShowAds(0);
}

void GameController1::UpdateLevel() {
    raiseProgress(&SaveData::Level2, currentLevel);
}

void GameController1::ShowAds(std::int32_t id) {
    (void)id;
    // Without services the level simply ends with no ad.
    if (dusk::Services* s = context().services()) s->advertising.showInterstitial(3);
}

// ---------------------------------------------------------------- controls

void GameController1::PauseGame(std::int32_t num) {
    (void)num;
    // Shared by the pause control and the mission statement, so both halt play in the same way.
    haltPlay(true);
}

void GameController1::RetryLevel() {
    show(Game_Elements.LoadingScreen, true);
    // The game state's level number is left alone, so start() picks the same level again.
    reloadScene();
}

void GameController1::NextLevel() {
    if (currentLevel == PlayableLevels) return;
    GameManager& gm = GameManager::Instance();
    // Adding 1 to the largest 32-bit value would be undefined, so the request is dropped.
    if (gm.CurrentLevel == std::numeric_limits<std::int32_t>::max()) return;
    // Raises the game state's number and not currentLevel, because the controller of the loaded
    // scene reads its level from there.
    gm.CurrentLevel += 1;
    context().runtime().loadScene(sceneName(NextScene));
}

void GameController1::MainMenu() {
    show(Game_Elements.LoadingScreen, true);
    context().runtime().loadScene(sceneName(PreviousScene));
}

}  // namespace duskline
