// The game's side of the soldiers: each soldier's link to the spawner that made it with the
// once-only flags of its hooks, and the hooks the soldiers call (team by tag, tuning by
// scene and level, kill counting, replacement and team score, the player as target).
#pragma once

#include "engine/ai/soldier.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/level/enemy_hooks.h"

namespace duskline {

// On every soldier template; the spawner fills in `spawner` on each copy it makes.
class SoldierLink : public dusk::Behaviour {
    DUSK_BEHAVIOUR(SoldierLink)
  public:
    SoldierHookState state;
    void fields(dusk::FieldVisitor& v) override { v("spawner", state.spawner); }
};

class GameSoldierHooks : public dusk::SoldierHooks {
  public:
    void created(dusk::Soldier& soldier) override;
    void damaged(dusk::Soldier& soldier, bool byPlayer) override;
    void removed(dusk::Soldier& soldier) override;
    dusk::GameObject* playerTarget(const dusk::Soldier& asking) override;

  private:
    dusk::Ref<dusk::GameObject> player_;  // the player found last time
};

// Has every runtime made from now on install the game's soldier hooks in its context (call
// once at start-up, before the runtime is made).
void installSoldierHooks();

}  // namespace duskline
