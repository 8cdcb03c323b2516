// What the player feels of the fight on the HUD: a marker on the crosshair with a tick when
// his shot lands on a soldier (a stronger one with its own sound on a kill), an arc around
// the crosshair that points at whoever just shot him, the screen's edges reddening as his
// health runs low, and in the battles a kill feed (who killed whom, with which gun). It sits
// on the player object beside the player controller; the soldiers' damage hook tells it of
// every hit on a soldier, and the soldiers' bullets reach it as the "Damage" message the
// controller answers too. A kill by the player's own hand has him say so over the radio, and
// the soldier who shot him last is the one his death view turns to and names.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/ui/graphic.h"

namespace dusk {
class Soldier;
}

namespace duskline {

class CombatFeedback : public dusk::Behaviour {
    DUSK_BEHAVIOUR(CombatFeedback)
  public:
    // --- scene data ---
    dusk::Ref<dusk::GameObject> killMarker;       // shown on a kill, over the kit's hit marker
    dusk::Ref<dusk::AudioSource> audioSource;     // plays the two ticks
    dusk::AssetRef<dusk::AudioClip> hitSound;     // the player's shot landed
    dusk::AssetRef<dusk::AudioClip> killSound;    // the player's shot killed
    dusk::Ref<dusk::GameObject> damageIndicator;  // its children: the arc's pieces, middle first
    float indicatorRadius = 95.0f;                // arc's distance from the crosshair (pixels)
    float indicatorSeconds = 1.6f;                // how long a hit's arc stays, fading
    dusk::Ref<dusk::GameObject> lowHealth;        // its children's images: the reddened edges
    float lowHealthStart = 40.0f;                 // health below which the edges redden
    dusk::Ref<dusk::GameObject> killFeed;         // its children's texts: the lines, newest first
    float feedSeconds = 6.0f;                     // how long a line stays
    float killMarkerSeconds = 0.45f;
    dusk::Ref<dusk::GameObject> voices;  // the player's voice set
    int enemyDownVoice = 13;             // its child that says "Enemy down."
    float enemyDownGap = 2.0f;           // the line is said no more often than this (seconds)

    // --- what the hooks call ---
    // A hit landed on `soldier` (its health already lowered); `byPlayer` when the weapon kit
    // marked it as the player's. Tells every player's feedback: the markers and ticks, and
    // the kill feed's line when this hit killed.
    static void soldierHit(dusk::Soldier& soldier, bool byPlayer);

    // --- what tests and the HUD read ---
    // The arc's bearing: degrees clockwise from straight ahead, towards the last shooter.
    float indicatorAngle() const { return indicatorAngle_; }
    bool indicatorShown() const { return indicatorLeft_ > 0.0f; }
    bool killMarkerShown() const { return killMarkerLeft_ > 0.0f; }
    int hitsFelt() const { return hits_; }
    int killsFelt() const { return kills_; }
    // The soldier whose shot hurt the player last, by the kill feed's name ("Enemy gunner"),
    // or empty when the last hurt was no soldier's shot; and where he is (or fired from).
    const char* shooterName() const { return shooterName_.data(); }
    glm::vec3 shooterPoint() const;
    // The kill feed's lines, newest first.
    std::vector<std::string> feedLines() const;

    // The soldiers' bullets and blasts, beside the player controller's own handler.
    void Damage(float amount);

    void awake() override;
    void update() override;
    void declareMessages(dusk::MessageTable& t) override;
    void fields(dusk::FieldVisitor& v) override;

    static constexpr int kFeedLines = 4;

  private:
    // Fixed room, so that a kill in the middle of a fight allocates nothing.
    struct Line {
        std::array<char, 96> text{};
        glm::vec4 color{1.0f};
        float left = 0.0f;
    };
    void playerHit(bool killed);
    // One line: "killer  [gun]  victim", either of the first two left out when empty.
    void addLine(const char* killer, const char* gun, const char* victim, glm::vec4 color);
    void showFeed();
    void placeIndicator();

    std::array<Line, kFeedLines> lines_{};
    int lineCount_ = 0;
    dusk::Ref<dusk::GameObject> shooter_;  // the soldier whose shot hurt the player last
    glm::vec3 shotFrom_{0.0f};             // where that shot came from, while it is gone
    std::array<char, 32> shooterName_{};   // his name, kept when his body is gone
    double enemyDownSaid_ = -1e9;          // when the player last said "Enemy down."
    float indicatorLeft_ = 0.0f;
    float indicatorAngle_ = 0.0f;
    float killMarkerLeft_ = 0.0f;
    float lastHealth_ = -1.0f;
    float pulse_ = 0.0f;
    bool battle_ = false;
    bool deathTold_ = false;
    int hits_ = 0, kills_ = 0;
};

}  // namespace duskline
