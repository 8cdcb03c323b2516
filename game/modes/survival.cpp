// The night-survival controller.
#include "game/modes/survival.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "game/level/game_controller1.h"
#include "game/level/game_manager.h"
#include "game/progress/save_data.h"

namespace duskline {
namespace {

// An empty reference is passed over, so the end sequence can name boxes that a scene does not
// have.
void show(const ObjectRef& o, bool on) {
    if (dusk::GameObject* g = o.get()) g->setActive(on);
}

const glm::vec4 kRed{1.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

void GameControllerSurvival::fields(dusk::FieldVisitor& v) {
    sharedFields(v, Sliders::Without);
    v("EnemyKills", EnemyKills);
    v("Playerkills", Playerkills);
    sideFields(v);
    v("Timer", Timer);
    v("Food", Food);
    v("Foodpoints", Foodpoints);
}

void GameControllerSurvival::validate(std::vector<std::string>& problems) const {
    if (!Food) problems.push_back("Food: no food template");
    // A missing Foodpoints object counts as 0 points and so falls under the same message as too
    // few children.
    const std::size_t points = Foodpoints ? Foodpoints->childCount() : 0;
    if (points < std::size_t(kFoodPoints))
        problems.push_back("Foodpoints: " + std::to_string(points) + " food points, " +
                           std::to_string(kFoodPoints) + " needed");
}

void GameControllerSurvival::declareMessages(dusk::MessageTable& t) {
    declareLevelControls(t, kComplete);
    t.on("PauseGame", &GameControllerSurvival::PauseGame);
    t.on("PauseGamewithoutstatus", &GameControllerSurvival::PauseGamewithoutstatus);
    t.on("OnLevelCheck", &GameControllerSurvival::OnLevelCheck);
}

const Level_Data* GameControllerSurvival::record() const {
    // Levels count from 1 and the vector from 0: level 1 is Levels[0]. A level of 0 or one past
    // the last record gives nullptr, which callers have to check.
    if (currentLevel < 1 || currentLevel > static_cast<std::int32_t>(Levels.size())) return nullptr;
    return &Levels[static_cast<std::size_t>(currentLevel - 1)];
}

// ---------------------------------------------------------------- set-up and first frame

void GameControllerSurvival::awake() {
    GameManager& gm = GameManager::Instance();
    gm.InitializeGame();
    // A level chosen in the menus is the one played; otherwise the highest open one.
    const SaveData& save = *SaveData::Instance();
    if (gm.SessionStatus != 1) gm.CurrentLevel = save.Level2;
    currentLevel = gm.CurrentLevel;
    // Zero marks the countdown as not yet set. survivalTime, called at the end of awake, fills it
    // in only when it finds this value.
    LevelTime = 0.0f;
    gm.StateOfGame = kAlertNormal;
    gm.levelend = false;
    dusk::Log::info(std::to_string(currentLevel));
    survivalTime();
}

void GameControllerSurvival::survivalTime() {
    if (LevelTime != 0.0f) return;
    // Two minutes for level 1, then one more per level: level 3 gets 60 × 3 + 60 = 240 seconds.
    // The level is read from the GameManager, so awake has to settle it there first.
    LevelTime = 60.0f * float(GameManager::Instance().CurrentLevel) + 60.0f;
    FullLevelTime = LevelTime;
}

void GameControllerSurvival::start() {
    GameManager& gm = GameManager::Instance();
    // The status is shared through the GameManager. A loss left over from an earlier night would
    // stop GameTimer from counting down and make endSequence take its losing branch.
    gm.GameStatus.clear();
    resumePlay();  // time scale 1, audio running, GameStatusOn 0
    ActivateLevel();
    // Ten foods on fifteen points leave five free, so a replacement can appear somewhere other
    // than where the last one was eaten.
    for (int i = 0; i < 10; ++i) FoodServer();
    // The first tick has no delay and already takes a second off: level 1 starts at 120 and first
    // shows 119.
    invokeRepeating([this] { GameTimer(); }, 0.0f, 1.0f);
}

void GameControllerSurvival::ActivateLevel() {
    keepOnlyLevel(Levels, currentLevel);
}

// ---------------------------------------------------------------- food

bool GameControllerSurvival::FoodServer() {
    dusk::GameObject* points = Foodpoints.get();
    dusk::GameObject* food = Food.get();
    // The scene may hold fewer points than the draw addresses, or more. Children past the first
    // fifteen are not used.
    const int n = points ? std::min<int>(kFoodPoints, int(points->childCount())) : 0;
    if (!food || n == 0) {
        dusk::Log::error("Food server: no food template or no food points in the scene");
        return false;
    }
    // A point is taken when it has a child. This works because the new food is made a child of its
    // point further down.
    auto freePoint = [&](int i) { return points->child(std::size_t(i))->childCount() == 0; };
    int chosen = -1;
    // Drawn at random a bounded number of times, then searched in order, so that a scene
    // with too few free points can not hold the frame.
    for (int draw = 0; draw < kFoodDraws && chosen < 0; ++draw) {
        const int i = context().runtime().random().range(0, kFoodPoints);
        // The draw spans all fifteen addresses even when the scene has fewer, so i < n throws out
        // a miss before the child is looked up.
        if (i < n && freePoint(i)) chosen = i;
    }
    // Skipped when the draws found a point, as chosen is then no longer negative. Otherwise the
    // lowest free index wins, so a single free point is still found.
    for (int i = 0; i < n && chosen < 0; ++i)
        if (freePoint(i)) chosen = i;
    if (chosen < 0) {
        dusk::Log::warning("Food server: every food point is taken, no food placed");
        return false;
    }
    dusk::GameObject* point = points->child(std::size_t(chosen));
    dusk::GameObject* copy =
        context().runtime().instantiate(*food, glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy->setParent(point, true);
    // Set after the parenting, since only then is zero measured from the food point.
    copy->localPosition = glm::vec3(0.0f);
    return true;
}

// ---------------------------------------------------------------- every frame

void GameControllerSurvival::update() {
    // Nothing counts kills into this controller in the story scene: the HUD shows the
    // player's kills as the mission controller counts them.
    if (auto* mission = GameManager::Instance().controller())
        if (auto* base = dynamic_cast<LevelControllerBase*>(mission); base && base != this)
            Mykills = std::max(Mykills, base->Mykills);
    if (dusk::GameObject* box = Pkill.get())
        if (dusk::GameObject* c = box->child(0))
            if (auto* t = c->getComponent<dusk::Text>()) t->text = std::to_string(Mykills);
    GameManager& gm = GameManager::Instance();
    if (gm.Foodtrigger) {
        // Lowered before serving, whatever FoodServer returns: one raise places at most one food,
        // and a full scene does not log its warning again every frame.
        gm.Foodtrigger = false;
        FoodServer();
    }
}

void GameControllerSurvival::GameTimer() {
    if (TimerPaused) return;
    GameManager& gm = GameManager::Instance();
    // The time stops at -1, below the range tested further down. That is how the tick at exactly 0
    // reports the objective without the following ticks repeating it.
    if (LevelTime >= 0.0f && gm.GameStatus != kStatusLost) LevelTime -= 1.0f;
    // The tick after dawn takes the time to -1; the clock stays at 00:00 rather than show it.
    // The countdown grows with the level, which a saved file can set to anything: the whole
    // seconds are held to 32 bits before they are converted.
    const auto s =
        static_cast<std::int32_t>(std::min(std::trunc(std::max(double(LevelTime), 0.0)),
                                           double(std::numeric_limits<std::int32_t>::max())));
    // 119 seconds become 1 minute and 59 seconds.
    minutes = s / 60;
    seconds = s % 60;
    time = formatClock(minutes, seconds);
    dusk::Text* text = Game_Elements.Timer_txt.get();
    if (text) text->text = time;
    if (LevelTime >= 0.0f && LevelTime <= 30.0f) {
        if (text) text->color = kRed;
        if (LevelTime == 0.0f) {
            dusk::Log::info("Survived: the countdown of level " + std::to_string(currentLevel) +
                            " is over");
            gm.TaskComplete();
        }
    } else if (LevelTime == FullLevelTime / 2.0f) {
        // The full length is a multiple of 60, so its half is a whole number and one-second steps
        // land on it exactly: level 1 switches at 60 of 120 seconds.
        gm.StateOfGame = kAlertAttacking;
    }
}

// ---------------------------------------------------------------- the end

void GameControllerSurvival::OnLevelCheck(std::int32_t reasonIndex) {
    GameManager& gm = GameManager::Instance();
    ObjectivesLeft = gm.Objectives;
    gm.levelend = true;
    // Several reports can arrive for one night. The first that ends it raises this flag, and later
    // ones stop here before coins or progress are touched again.
    if (ending_) {
        dusk::Log::info("Survival: the night of level " + std::to_string(currentLevel) +
                        " is over already; report ignored");
        return;
    }
    if (gm.Objectives != 0) {
        // Objectives are left and nothing is lost: the night goes on. With no objectives left the
        // whole block is skipped and the end begins at once.
        if (gm.GameStatus != kStatusLost) return;
        DisableAudio();
        if (ReasonBased) SetGameOverReason(reasonIndex);
        if (auto* fx = FX_AudioSource.get())
            if (auto* source = fx->getComponent<dusk::AudioSource>();
                source && SFX_Elements.LevelFailedSFX)
                source->playOneShot(SFX_Elements.LevelFailedSFX);
    }
    ending_ = true;
    startSequence(endSequence());
}

dusk::Sequence GameControllerSurvival::endSequence() {
    // Stops the repeating GameTimer, so the clock stands still while the result is shown.
    cancelAllInvokes();
    // Taken before the first wait, so a status that changes during the delay can not switch the
    // outcome.
    const bool lost = GameManager::Instance().GameStatus == kStatusLost;
    if (lost) {
        // The coins are paid before the delay, so they do not depend on the panel ever being
        // shown.
        calculateRankOnLose();
        co_await dusk::waitSeconds(GameLooseDelay);
        playVoiceLine(9);
        show(Game_Elements.LevelFailed, true);
        show(Ending, true);
    } else {
        calculateRankOnWin();
        co_await dusk::waitSeconds(GameWinDelay);
        playVoiceLine(8);
        show(Game_Elements.LevelComplete, true);
        show(Ending, true);
        // Comes after calculateRankOnWin because it can raise currentLevel, from which the coins
        // of the night just played are worked out.
        UpdateLevel();
    }
    show(team1, false);
    show(team2, false);
    show(kills, false);
    show(Timer, false);
    dusk::Log::info("ads");
    co_await dusk::waitSeconds(1.0);
}

void GameControllerSurvival::showResult(const ObjectRef& panel, std::int64_t killCoins,
                                        std::int64_t winCoins) {
    const SaveData& save = SaveLoad::EnsureLoaded();
    // endSequence has the figures written before its delay, so they are in place when it shows the
    // panel.
    putText(panel.get(), {0, 1, 0}, std::to_string(killCoins));
    putText(panel.get(), {0, 2, 0}, std::to_string(winCoins));
    putText(panel.get(), {0, 3, 0}, std::to_string(Mykills));
    putText(panel.get(), {0, 7, 1, 0}, std::to_string(save.Level1));
    putText(panel.get(), {0, 7, 2, 0}, std::to_string(save.Level2));
}

void GameControllerSurvival::calculateRankOnLose() {
    show(kills, false);
    // Widened before the multiplication, so a large level or kill count is not cut to 32 bits.
    // Level 3 with 12 kills gives 12 × 11 = 132.
    const std::int64_t K = std::int64_t(Mykills) * (2 * std::int64_t(currentLevel) + 5);
    showResult(Game_Elements.LevelFailed, K, 0);
    // The failure panel's level badge: the mission controller writes it only when it pays
    // coins itself, and in the night scene these rules pay, so they name the level too.
    putText(Game_Elements.LevelFailed.get(), {0, 6, 1, 0}, std::to_string(currentLevel));
    payCoins(K);
}

void GameControllerSurvival::calculateRankOnWin() {
    show(kills, false);
    const std::int64_t L = currentLevel;
    const std::int64_t K = std::int64_t(Mykills) * (2 * L + 5);
    showResult(Game_Elements.LevelComplete, K, 10 * L + 50);
    // The sum of the two figures on the panel: level 3 with 12 kills shows 132 and 80 and pays
    // 212.
    payCoins(10 * L + K + 50);
}

namespace {
// The bar this controller fills; it never stores a power.
const PanelSlot kBarSlot{"Game_Elements.LevelComplete",
                         &Game_Dialogues::LevelComplete,
                         {1, 0},
                         SlotHolds::Image,
                         "the rank bar"};
const PanelSlot kRankSlot{"Game_Elements.LevelComplete",
                          &Game_Dialogues::LevelComplete,
                          {1, 1, 0},
                          SlotHolds::Text,
                          "the level"};
// RankBar keeps a reference to its slot, so the slot has to live as long as the bar does; here
// both are static.
const RankedLevelController::RankBar kBar{kBarSlot, false};
}  // namespace

void GameControllerSurvival::calculateRankOnWin1() {
    const double L = currentLevel;  // in double: any level and kill count, no overflow
    // Level 3 with 12 kills gains 150 + 14 × 12 = 318.
    const float G = float(50 * L + (2 * L + 8) * double(Mykills));
    // Without this return a limit of 0 would leave no room on the bar, and raisePower would treat
    // the gain as reaching the limit and ask for a promotion.
    if (CurrentPowerValueLimit <= 0.0f) {
        // This controller never loads a power limit: there is no bar to fill against.
        dusk::Log::warning("Survival rank bar: no power limit, nothing to show");
        return;
    }
    // The bar is put at the held power first, as fillRankBar climbs from whatever fill it finds.
    if (dusk::Image* bar = slotImage(Game_Elements, kBarSlot))
        bar->setFillAmount(barFill(CurrentPowerValue));
    putText(Game_Elements, kRankSlot, std::to_string(L));
    raisePower(kBar, G);
}

dusk::Sequence GameControllerSurvival::fillbar(float total_num, float step, std::int32_t next) {
    return fillRankBar(kBarSlot, total_num, step, [this, next](const dusk::Image* bar) {
        if (!bar) return;
        // Rounded halves to even: a bar back at one half does not promote again.
        if (std::nearbyint(bar->fillAmount()) == 1.0f) UpdateLevel();
        if (next == 1 || next == 2) calculateRemaiingRankOnWin(next);
    });
}

void GameControllerSurvival::promote(std::int32_t next) {
    // A bar that promotes runs to full, where its end opens the next level.
    UpdateLevel();
    // Runs after UpdateLevel so that the level text it writes is the new one.
    calculateRemaiingRankOnWin(next);
}

void GameControllerSurvival::calculateRemaiingRankOnWin(std::int32_t next) {
    (void)next;
    putText(Game_Elements, kRankSlot, std::to_string(currentLevel));
    // With no limit there is no scale for the leftover power, so the new level is written and the
    // bar stays as it is.
    if (CurrentPowerValueLimit <= 0.0f) return;
    raiseRemainingPower(kBar);
}

void GameControllerSurvival::UpdateLevel() {
    // Level2 is the counter awake reads as the highest open level. Call this once per win:
    // raiseRank moves currentLevel up with the counter, so a second call can open yet another
    // level.
    raiseRank(&SaveData::Level2);
}

// ---------------------------------------------------------------- controls

void GameControllerSurvival::onFinish() {
    // Any value but 0 makes the back key look for the ResumeGame button instead of PauseGame.
    GameManager::Instance().GameStatusOn = 1;
}

void GameControllerSurvival::ShowInstruction() {
    const Level_Data* r = record();
    // Once the last instruction has been shown, or when the level has no record, further calls
    // change nothing.
    if (!r || FinishCount < 0 || FinishCount >= static_cast<std::int32_t>(r->Objectives.size()))
        return;
    if (dusk::Text* t = Game_Elements.InstructionText.get())
        t->text = r->Objectives[static_cast<std::size_t>(FinishCount)].Instruction;
    // Counted even when the scene has no instruction text, so the next call still moves on to the
    // next objective.
    ++FinishCount;
}

void GameControllerSurvival::PauseGamewithoutstatus() {
    haltPlay(false);
}

void GameControllerSurvival::RetryLevel() {
    // The reload runs awake again, which keeps the level chosen in the menus or else takes the
    // highest open one.
    GameManager::Instance().GameStatusOn = 0;
    dusk::Log::info("change");
    reloadScene();
}

void registerSurvivalComponents() {
    dusk::registerComponent<GameControllerSurvival>();
}

}  // namespace duskline
