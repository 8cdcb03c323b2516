// Small behaviours level designers put on scene objects: the follow camera of the scripted
// scenes, a swaying camera, a camera flash and a blur on start, a flickering light, a
// delayed fire, tap-to-act objectives, a sprite preloader and a restart control.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <optional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/sequence.h"
#include "engine/physics/physics.h"
#include "engine/render/render_components.h"
#include "engine/ui/sprite.h"

namespace duskline {

// Keeps its starting distance to `player`, closing `smoothrate` of the gap per physics step.
class camera_follow : public dusk::Behaviour {
    DUSK_BEHAVIOUR(camera_follow)
  public:
    dusk::Ref<dusk::GameObject> player;
    glm::vec3 offset{0.0f};
    float smoothrate = 0.1f;

    void start() override;
    void fixedUpdate() override;
    void fields(dusk::FieldVisitor& v) override {
        v("player", player);
        v("smoothrate", smoothrate);
    }
};

// Swings the view about the vertical, following sin of the real time.
class scr_camera : public dusk::Behaviour {
    DUSK_BEHAVIOUR(scr_camera)
  public:
    float rotate_amount = 0.1f;

    void update() override;
    void fields(dusk::FieldVisitor& v) override { v("rotate_amount", rotate_amount); }
};

// Flashes the light of its object three times in the first 2.2 s.
class cameraflash : public dusk::Behaviour {
    DUSK_BEHAVIOUR(cameraflash)
  public:
    dusk::Ref<dusk::Light> flashlight;

    void on();
    void off();
    void start() override;
};

// Blurs the main camera's view for 1.2 s when it starts.
class cameraon : public dusk::Behaviour {
    DUSK_BEHAVIOUR(cameraon)
  public:
    void start() override;
};

class Lightflicker : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Lightflicker)
  public:
    float minFlickerIntensity = 0.5f;
    float maxFlickerIntensity = 2.5f;
    dusk::Ref<dusk::Light> mylight;
    float randomintensity = 0.0f;

    void start() override;
    void update() override;
    void fields(dusk::FieldVisitor& v) override {
        v("minFlickerIntensity", minFlickerIntensity);
        v("maxFlickerIntensity", maxFlickerIntensity);
    }
};

// Shows its third child 3 s after it starts.
class FireOn : public dusk::Behaviour {
    DUSK_BEHAVIOUR(FireOn)
  public:
    void start() override;
};

// A tap on anything tagged "click" completes an objective (every Onclick of the scene reacts
// to such a tap, not only the one on the tapped object).
class Onclick : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Onclick)
  public:
    dusk::Ray ray;
    std::optional<dusk::RaycastHit> hit;
    dusk::Ref<dusk::GameObject> mainplayer;
    dusk::Ref<dusk::GameObject> bomb;

    dusk::Sequence waittoend();

    void update() override;
    void fields(dusk::FieldVisitor& v) override {
        v("mainplayer", mainplayer);
        v("bomb", bomb);
    }
};

// Loads every sprite under "allin" when it starts, so that later scenes show them at once.
class onplay : public dusk::Behaviour {
    DUSK_BEHAVIOUR(onplay)
  public:
    std::vector<dusk::AssetRef<dusk::Sprite>> all;

    void start() override;
};

// A control's operation "again": loads the active scene anew.
class Restart : public dusk::Behaviour {
    DUSK_BEHAVIOUR(Restart)
  public:
    void again();
    void declareMessages(dusk::MessageTable& t) override { t.on("again", &Restart::again); }
};

}  // namespace duskline
