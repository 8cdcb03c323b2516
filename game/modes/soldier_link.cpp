// The soldiers' hooks into the game.
#include "game/modes/soldier_link.h"

#include <memory>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/render_components.h"
#include "game/level/game_manager.h"
#include "game/player/combat_feedback.h"

namespace duskline {
namespace {

SoldierLink* linkOf(dusk::Soldier& s) {
    SoldierLink* link = s.object().getComponent<SoldierLink>();
    if (!link)
        dusk::Log::error("Soldier " + s.object().path() +
                         " has no SoldierLink: its kills and removal are not counted");
    return link;
}

}  // namespace

void GameSoldierHooks::created(dusk::Soldier& s) {
    const std::string& tag = s.object().tag;
    s.team = isAllyTag(tag) ? dusk::kPlayerSide : dusk::kEnemySide;
    const SoldierTuning own{s.maxHealth, s.inaccuracy, s.shieldsBlock};
    const SoldierTuning t = tuneNewSoldier(tag, own);
    s.maxHealth = t.health;
    s.health = t.health;
    s.inaccuracy = t.inaccuracy;
    s.shieldsBlock = t.shieldsBlock;
}

void GameSoldierHooks::damaged(dusk::Soldier& s, bool byPlayer) {
    if (SoldierLink* link = linkOf(s)) soldierHit(s.object(), link->state, s.health, byPlayer);
    CombatFeedback::soldierHit(s, byPlayer);
    // A fallen soldier's body lies a while yet: its dot leaves the minimap at once.
    if (s.health <= 0.0f)
        if (auto* marker = s.object().getComponent<dusk::MinimapMarker>()) marker->hide();
}

void GameSoldierHooks::removed(dusk::Soldier& s) {
    if (SoldierLink* link = linkOf(s)) soldierRemoved(s.object(), link->state);
}

dusk::GameObject* GameSoldierHooks::playerTarget(const dusk::Soldier& asking) {
    if (GameManager::Instance().levelend) return nullptr;
    // Asked by every enemy at each look round: the player found last time stays the answer
    // while it lives, is shown and keeps its tag (a dead stand-in drops it).
    dusk::GameObject* p = player_.get();
    if (p && p->tag == "Player" && p->activeInHierarchy() && !p->destroyPending()) return p;
    p = asking.runtime().findWithTag("Player");
    player_ = p;
    return p;
}

void installSoldierHooks() {
    // Each runtime made from now on gets hooks of its own, kept as long as it lives.
    dusk::Context::registerInstaller([](dusk::Context& cx) {
        auto hooks = std::make_shared<GameSoldierHooks>();
        cx.setSoldierHooks(hooks.get());
        cx.keep(std::move(hooks));
    });
}

}  // namespace duskline
