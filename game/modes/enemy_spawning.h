// Enemy and ally waves: a spawner object fills the scene with soldiers made from its
// templates at their markers. In the team battles every dead soldier is replaced by a fresh
// copy of its own template; in the survival scene the enemy wave grows with the level.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace duskline {

class EnemySpawning : public dusk::Behaviour {
    DUSK_BEHAVIOUR(EnemySpawning)
  public:
    // Templates 1..6 (inactive in the scene) and the marker of each.
    std::array<dusk::Ref<dusk::GameObject>, 6> player;
    std::array<dusk::Ref<dusk::GameObject>, 6> spawningposition;
    std::int32_t count = 1;  // next template of the survival rotation

    void fields(dusk::FieldVisitor& v) override;
    void declareMessages(dusk::MessageTable& t) override;
    // Templates named in the initial wave of this spawner need a marker.
    void validate(std::vector<std::string>& problems) const override;
    void start() override;

    void another1() { spawn(1); }
    void another2() { spawn(2); }
    void another3() { spawn(3); }
    void another4() { spawn(4); }
    void another5() { spawn(5); }
    void another6() { spawn(6); }
    void spawnone();

    // The soldier made from template `n` (1..6), or nullptr when it is not set.
    dusk::GameObject* spawn(int n);
};

// The templates the first wave of a spawner named `spawner` makes in `scene` at `level`.
std::vector<int> initialWave(const std::string& spawner, const std::string& scene, int level);

}  // namespace duskline
