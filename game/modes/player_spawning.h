// Player spawning in the team battles: makes the player's soldier at its marker when the
// battle starts (in "BoxP5"; "NightP5" has its first player in the scene) and again after
// every death, and hands each new one to the battle controller with the stored look
// sensitivities.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace duskline {

class PlayerSpawning : public dusk::Behaviour {
    DUSK_BEHAVIOUR(PlayerSpawning)
  public:
    dusk::Ref<dusk::GameObject> myplayer;       // the player template, inactive
    dusk::Ref<dusk::GameObject> spawnposition;  // its marker
    dusk::Ref<dusk::GameObject> controller;     // carries the GameController

    void fields(dusk::FieldVisitor& v) override {
        v("myplayer", myplayer);
        v("spawnposition", spawnposition);
        v("controller", controller);
    }
    void validate(std::vector<std::string>& problems) const override;
    void declareMessages(dusk::MessageTable& t) override;
    void awake() override;

    // A new player at the marker; nullptr when the template or marker is not set.
    dusk::GameObject* another();

  private:
    void Setsentivity();
    void anotherControl() { another(); }
};

}  // namespace duskline
