// Small behaviours the screens' scene files use: a notice that hides itself again, a model
// turning on its stand, and a button's way to another scene.
#pragma once

#include "engine/core/component.h"
#include "game/level/scenes.h"

namespace duskline {

// Hides its object `Seconds` of real time after it was shown (notices, toasts).
class HideAfter : public dusk::Behaviour {
    DUSK_BEHAVIOUR(HideAfter)
  public:
    float Seconds = 1.5f;

    void fields(dusk::FieldVisitor& v) override { v("Seconds", Seconds); }
    void onEnable() override;

  private:
    dusk::Sequence hideLater();
};

// Turns its object about the vertical axis, on real time (menus may run paused).
class Turntable : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Turntable)
  public:
    float DegreesPerSecond = 20.0f;

    void fields(dusk::FieldVisitor& v) override { v("DegreesPerSecond", DegreesPerSecond); }
    void update() override;
};

// "Open" loads `Scene` at once: a screen's button to a screen its own code does not name.
class SceneLink : public dusk::Behaviour {
    DUSK_BEHAVIOUR(SceneLink)
  public:
    Scenes Scene = Scenes::MainMenu;

    void fields(dusk::FieldVisitor& v) override { v("Scene", Scene); }
    void declareMessages(dusk::MessageTable& t) override;
    void Open();
};

// Registers the front end's components for scene files.
void registerFrontendComponents();

}  // namespace duskline
