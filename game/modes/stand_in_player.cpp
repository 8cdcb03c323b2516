// The stand-in player body.
#include "game/modes/stand_in_player.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/physics/physics.h"
#include "game/level/enemy_hooks.h"
#include "game/level/scenes.h"
#include "game/level/team_battle_hooks.h"
#include "game/modes/player_spawning.h"

namespace duskline {

// Lets soldiers shoot a placeholder body: "Damage" messages lower its health, and the hit that
// takes it to zero untags it, switches off its colliders and, in the box and night battle scenes,
// counts a team kill and starts the timed return.
void StandInPlayer::declareMessages(dusk::MessageTable& t) {
    t.on("Damage", &StandInPlayer::Damage);
}

void StandInPlayer::Damage(float amount) {
    // Written as a negated test so that a NaN amount is dropped along with zero and negative ones;
    // hits after death are dropped too.
    if (dead_ || !(amount > 0)) return;
    health -= amount;
    if (health > 0) return;
    dead_ = true;
    object().tag = "Untagged";  // no longer a target
    for (auto* c : object().getComponents<dusk::Collider>()) c->setEnabled(false);
    dusk::Log::info("Player down");
    const std::string scene = activeSceneName();
    if (scene != kBoxScene && scene != kNightBattleScene) return;
    dusk::Runtime& rt = dusk::Runtime::current();
    dusk::GameObject* holder = rt.find(kTeamControllerName);
    if (auto* c = holder ? holder->getComponent<TeamBattleHooks>() : nullptr)
        c->countTeamKill(false);
    startSequence(comeBack());
}

dusk::Sequence StandInPlayer::comeBack() {
    co_await dusk::waitSeconds(respawnDelay);
    dusk::Runtime& rt = dusk::Runtime::current();
    if (auto* spawner = rt.findObjectOfType<PlayerSpawning>()) spawner->another();
    rt.destroy(&object());
}

}  // namespace duskline
