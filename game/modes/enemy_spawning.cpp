// Enemy and ally waves.
#include "game/modes/enemy_spawning.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/level/enemy_hooks.h"
#include "game/level/game_manager.h"
#include "game/level/scenes.h"
#include "game/modes/soldier_link.h"

namespace duskline {

// Picks which soldier templates a spawner makes and builds copies of them at their markers.
// start() turns the spawner's name, the scene and the saved level into a list of template numbers
// and makes one soldier for each entry. Later soldiers come through the messages another1 to
// another6, which name a template, or through spawnone(), which takes the next in a rotation held
// in count. Both ways end in spawn().
std::vector<int> initialWave(const std::string& spawner, const std::string& scene, int savedLevel) {
    const int level = tuningLevel(savedLevel);
    if (spawner == "Playerspawning") return {4, 5, 6, 6};
    if (spawner != "Enemies") return {};
    const EnemyWave kind = sceneRowOrEmpty(scene).enemies;
    if (kind == EnemyWave::Battle) return {1, 2, 3, 2, 3};
    if (kind != EnemyWave::Survival) return {};
    std::vector<int> wave{1, 2};
    // One more enemy for every five levels, from the rotation 3, 2, 1.
    static const int rotation[3] = {3, 2, 1};
    // With level at 17, 17 / 5 gives three extras, so the wave is 1, 2, 3, 2, 1.
    for (int i = 0; level >= 5 && i < level / 5; ++i) wave.push_back(rotation[i % 3]);
    return wave;
}

void EnemySpawning::fields(dusk::FieldVisitor& v) {
    static const char* const templates[6] = {"player1", "player2", "player3",
                                             "player4", "player5", "player6"};
    static const char* const markers[6] = {"spawningposition1", "spawningposition2",
                                           "spawningposition3", "spawningposition4",
                                           "spawningposition5", "spawningposition6"};
    for (std::size_t i = 0; i < 6; ++i) {
        v(templates[i], player[i]);
        v(markers[i], spawningposition[i]);
    }
    v("count", count);
}

void EnemySpawning::declareMessages(dusk::MessageTable& t) {
    t.on("another1", &EnemySpawning::another1);
    t.on("another2", &EnemySpawning::another2);
    t.on("another3", &EnemySpawning::another3);
    t.on("another4", &EnemySpawning::another4);
    t.on("another5", &EnemySpawning::another5);
    t.on("another6", &EnemySpawning::another6);
}

void EnemySpawning::validate(std::vector<std::string>& problems) const {
    // Only a template without a marker is reported; an empty pair passes, and spawn() logs an
    // error if such a number is asked for.
    for (std::size_t i = 0; i < 6; ++i)
        if (player[i] && !spawningposition[i])
            problems.push_back("player" + std::to_string(i + 1) + " has no spawningposition" +
                               std::to_string(i + 1));
}

void EnemySpawning::start() {
    const std::string scene = activeSceneName();
    const std::vector<int> wave =
        initialWave(object().name, scene, GameManager::Instance().CurrentLevel);
    if (object().name == "Enemies" && sceneRowOrEmpty(scene).enemies == EnemyWave::Survival) {
        // The survival wave: the first two fixed, the rest from the rotation.
        spawn(1);
        spawn(2);
        // The loop takes only the length from the wave. spawnone() picks the templates, so that
        // count moves on with each one and later calls carry on the rotation.
        for (std::size_t i = 2; i < wave.size(); ++i) spawnone();
        return;
    }
    for (int n : wave) spawn(n);
}

void EnemySpawning::spawnone() {
    // A count of 1, 2 or 3 makes template 3, 2 or 1; another value read from the scene makes
    // nothing and stays as it is.
    switch (count) {
        case 1:
            spawn(3);
            count = 2;
            break;
        case 2:
            spawn(2);
            count = 3;
            break;
        case 3:
            spawn(1);
            count = 1;
            break;
        default:
            break;
    }
}

dusk::GameObject* EnemySpawning::spawn(int n) {
    if (n < 1 || n > 6) return nullptr;
    dusk::GameObject* tmpl = player[static_cast<std::size_t>(n - 1)].get();
    dusk::GameObject* marker = spawningposition[static_cast<std::size_t>(n - 1)].get();
    if (!tmpl || !marker) {
        dusk::Log::error(object().path() + ": template " + std::to_string(n) +
                         " or its marker is not set; no soldier made");
        return nullptr;
    }
    // The marker's place under its parent is taken as the world position, as the levels
    // are laid out with markers under an unmoved root.
    dusk::Runtime& rt = runtime();
    // The copy starts unrotated: the marker gives a position only.
    dusk::GameObject* copy =
        rt.instantiate(*tmpl, marker->localPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    copy->setParent(&object(), true);
    if (auto* link = copy->getComponent<SoldierLink>()) link->state.spawner = &object();
    // Switched on last, when the parent and the link to this spawner are already set.
    copy->setActive(true);
    return copy;
}

}  // namespace duskline
