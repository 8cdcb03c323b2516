// What a person sees of the game in one frame: which screen is up, the buttons and texts on
// it, and in play the view (where the player stands and looks), the soldiers of the other
// side in view, the objective markers, food, medic kits and the HUD's bars. The autoplayer decides
// from this alone; it reads positions and texts and never calls into the game.
#pragma once

#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dusk {
class GameObject;
class Runtime;
}  // namespace dusk

namespace duskline::autoplay {

struct SeenButton {
    std::string path;   // object path from the scene root, as a click names it
    std::string name;   // the object's name
    std::string label;  // the text shown on it, empty when it has none
    bool usable = false;
    bool overlay = false;  // drawn over every scene (an ad), not part of the screen
};

struct SeenThing {
    const dusk::GameObject* object = nullptr;
    glm::vec3 position{0.0f};  // where to walk to: the object's place
    glm::vec3 aimPoint{0.0f};  // where to shoot at: the centre of its body
    float distance = 0.0f;     // from the eye
    bool inSight = false;      // nothing solid between the eye and it
};

struct Sight {
    std::string scene;
    double clock = 0.0;  // the run's real clock
    bool paused = false;
    std::vector<SeenButton> buttons;  // shown ones, in drawing order
    std::vector<std::string> texts;   // every text shown

    // In play: the player's body and view. No body while a scripted scene plays or the
    // player is down.
    bool hasBody = false;
    const dusk::GameObject* body = nullptr;  // the player's root object
    glm::vec3 feet{0.0f};
    glm::vec3 eye{0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};  // of the view
    float yaw = 0.0f;                     // degrees, turning right is positive
    float pitch = 0.0f;                   // degrees, up is positive

    std::vector<SeenThing> enemies;  // nearest first
    std::vector<SeenThing> markers;  // objective markers shown, nearest first
    std::vector<SeenThing> food;     // nearest first
    std::vector<SeenThing> medics;   // medic kits, nearest first
    std::optional<float> hunger;     // the hunger bar, 1 full .. 0 starving
    std::optional<float> health;     // the health bar, 1 full .. 0
    std::optional<long> magazine;    // rounds in the gun, as the ammunition counter shows
    std::optional<long> reserve;     // rounds left to load

    const SeenButton* button(std::string_view path) const;
    bool showsText(std::span<const std::string_view> words) const;
};

// Looks at the running game. `viewRange` limits what counts as seen in the world.
Sight look(const dusk::Runtime& rt, float viewRange = 120.0f);

// The text shown on an object: its own text element or the first one inside it.
std::string labelOf(const dusk::GameObject& obj);
// Lower case, for matching shown texts and names.
std::string lower(std::string_view s);
// The first whole number in a text ("Coins: 1,250" -> 1250), if any.
std::optional<long> numberIn(std::string_view text);
// A shown number next to a shown caption under `panel` (a value and its caption side by
// side, as result panels and counters show them): a caption that says just `word`, or with
// `exact` false one that has it among other words ("Your kills: 4").
std::optional<long> labelledNumber(const dusk::GameObject& panel, std::string_view word,
                                   bool exact);

}  // namespace duskline::autoplay
