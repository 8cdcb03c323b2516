// The steps the battle and survival controllers share.
#include "game/modes/ranked_controller.h"

#include <algorithm>
#include <limits>

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/ui/graphic.h"
#include "game/level/game_manager.h"
#include "game/modes/rank_power.h"
#include "game/progress/pref_keys.h"

namespace duskline {
namespace {

// The stored power after a gain: each part truncated, the sum held to 32 bits (a stored
// power can be anything a hand-edited file holds).
std::int32_t sum32(float power, float gain) {
    // The parts are cut before they are added: 99.9 and 60.7 store 99 + 60 = 159, while the bar
    // runs on the uncut 160.6. Adding in 64 bits leaves room for two extreme values before the
    // clamp.
    const std::int64_t sum = std::int64_t(rank::truncated(power)) + rank::truncated(gain);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void RankedLevelController::sideFields(dusk::FieldVisitor& v) {
    v("team1", team1);
    v("team2", team2);
    v("Ekill", Ekill);
    v("Pkill", Pkill);
    v("Ending", Ending);
    v("kills", kills);
    v("voices", voices);
}

void RankedLevelController::PauseGame() {
    haltPlay(true);
}

void RankedLevelController::NextLevel() {
    // GameStatusOn sits in the shared GameManager, outside this controller. The back key takes 0
    // for running play, so the flag is cleared before the next scene loads.
    GameManager::Instance().GameStatusOn = 0;
    context().runtime().loadScene(sceneName(NextScene));
}

void RankedLevelController::MainMenu() {
    GameManager::Instance().GameStatusOn = 0;
    context().runtime().loadScene(sceneName(PreviousScene));
}

float RankedLevelController::barFill(float power) const {
    return CurrentPowerValueLimit > 0.0f ? power / CurrentPowerValueLimit : 0.0f;
}

void RankedLevelController::raiseRank(std::int32_t SaveData::*counter) {
    if (!raiseProgress(counter, currentLevel)) return;
    // Read back from the record rather than counted up here, so the level played and the saved
    // counter agree.
    currentLevel = (*SaveData::Instance()).*counter;
    GameManager::Instance().CurrentLevel = currentLevel;
}

void RankedLevelController::playVoiceLine(std::size_t child) {
    if (dusk::AudioSource* s = dusk::childAudioSource(voices.get(), child)) s->play();
}

void RankedLevelController::raisePower(const RankBar& rank, float gain) {
    const float P = CurrentPowerValue, L = CurrentPowerValueLimit;
    // R is the room left below the limit. With P 300 and L 500 it is 200: a gain of 150 stores 450
    // and runs to 0.9, a gain of 200 fills the bar exactly, and 260 fills it with 60 left over.
    const float R = L - P;
    dusk::PrefStore& prefs = context().prefs();
    auto store = [&](std::int32_t power) {
        if (rank.storesPower) prefs.setInt(keys::kRankPower, power);
    };
    if (R > gain) {
        store(sum32(P, gain));
        runBar(barFill(P + gain), 0);
    } else if (R == gain) {
        store(0);
        runBar(barFill(P + gain), 1);
    } else if (R < gain) {
        RemainingPowervalue = gain - R;
        store(0);
        runBar(barFill(P + R), 1);
    }
}

void RankedLevelController::raiseRemainingPower(const RankBar& rank) {
    const float P = CurrentPowerValue, L = CurrentPowerValueLimit;
    if (L - P <= RemainingPowervalue) return;
    // After a promotion the bar still stands at full. Unless it is set back to the held power
    // first, fillRankBar finds it past the new total, logs an error and stops.
    if (dusk::Image* bar = slotImage(Game_Elements, rank.bar)) bar->setFillAmount(barFill(P));
    if (rank.storesPower) context().prefs().setInt(keys::kRankPower, sum32(P, RemainingPowervalue));
    runBar(barFill(P + RemainingPowervalue), 0);
}

void RankedLevelController::runBar(float total, std::int32_t next) {
    pendingNext_ = next;
    if (!leaving_) startSequence(fillbar(total, 0.01f, next));
}

void RankedLevelController::onDestroy() {
    const std::int32_t next = pendingNext_;
    if (next != 1 && next != 2) return;
    // Set before promote, which can reach runBar through the leftover power: with the flag up, no
    // new sequence starts on a controller that is going.
    leaving_ = true;
    pendingNext_ = 0;
    dusk::Log::info(
        "The rank bar had not filled when the scene was left: the promotion is made now");
    promote(next);
}

// The slot is held by reference across the waits, so it must outlive the sequence, as a slot with
// static storage does.
dusk::Sequence RankedLevelController::fillRankBar(const PanelSlot& slot, float total, float step,
                                                  std::function<void(const dusk::Image*)> arrived) {
    for (;;) {
        dusk::Image* bar = slotImage(Game_Elements, slot);
        const float fill = bar ? bar->fillAmount() : total;
        const int cmp = rank::compareAtTwoDecimals(fill, total);
        if (cmp < 0) {
            // The engine clamps the fill to 1, so a bar just short of full ends at 1.
            if (bar) bar->setFillAmount(fill + step);
            co_await dusk::waitRealSeconds(0.1);
            continue;
        }
        // Arrived, or stopped short: either way nothing waits for this bar any more.
        pendingNext_ = 0;
        if (cmp > 0) {
            dusk::Log::error("Error: fillamount greater than total");
            co_return;
        }
        // pendingNext_ is cleared before this call because `arrived` may start another bar, and
        // runBar then notes that bar's own value.
        arrived(bar);
        co_return;
    }
}

}  // namespace duskline
