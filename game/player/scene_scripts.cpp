// Small behaviours of the level designers.
#include "game/player/scene_scripts.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/context.h"
#include "engine/core/random.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "game/level/game_manager.h"

namespace duskline {

// The offset runs from this object to the player, so fixedUpdate gets its goal by subtracting it
// from the player's position. With no player set here it stays zero.
void camera_follow::start() {
    if (dusk::GameObject* p = player.get()) offset = p->position() - object().position();
}

void camera_follow::fixedUpdate() {
    dusk::GameObject* p = player.get();
    if (!p) return;
    const glm::vec3 here = object().position();
    // The step is a share of what is left, so the follower slows as it nears: at 0.1 a gap of 10
    // becomes 9, then 8.1.
    object().setPosition(here + (p->position() - offset - here) * smoothrate);
}

void scr_camera::update() {
    const double t = context().time().unscaledTime;
    // The sine lies within -1..1, so one frame turns the view by at most rotate_amount degrees, on
    // top of the rotation it already has.
    const float turn = glm::radians(float(std::sin(t)) * rotate_amount);
    // Yaw is applied last (outermost) in the Euler order, so adding to it turns about the
    // world's vertical.
    object().setRotation(glm::angleAxis(turn, glm::vec3(0, 1, 0)) * object().rotation());
}

void cameraflash::on() {
    if (dusk::Light* l = flashlight.get()) l->intensity = 3.0f;
}

void cameraflash::off() {
    if (dusk::Light* l = flashlight.get()) l->intensity = 0.0f;
}

void cameraflash::start() {
    flashlight = object().getComponent<dusk::Light>();
    // Paired with the off times below, the light burns from 0.2 to 0.6 s, 1.0 to 1.4 s and 1.7 to
    // 2.2 s; a changed time must keep the two lists interleaved.
    for (float at : {0.2f, 1.0f, 1.7f}) invoke([this] { on(); }, at);
    for (float at : {0.6f, 1.4f, 2.2f}) invoke([this] { off(); }, at);
}

void cameraon::start() {
    if (dusk::GameObject* cam = context().runtime().mainCamera())
        if (auto* fx = cam->getComponent<dusk::CameraEffects>()) fx->blurFor(1.2f);
}

void Lightflicker::start() {
    // A random place in the noise keeps lights that start together from flickering in step.
    randomintensity = context().random().range(0.0f, 6.0f);
}

void Lightflicker::update() {
    mylight = object().getComponent<dusk::Light>();
    if (dusk::Light* l = mylight.get()) {
        const float n = dusk::perlinNoise(randomintensity, float(context().time().time));
        // The noise picks a point between the two limits: 0.5 gives 1.5 with the default 0.5 and
        // 2.5.
        l->intensity = std::lerp(minFlickerIntensity, maxFlickerIntensity, n);
    }
}

void FireOn::start() {
    invoke(
        [this] {
            if (dusk::GameObject* fire = object().child(2)) fire->setActive(true);
        },
        3.0f);
}

void Onclick::update() {
    const dusk::Input* input = context().input();
    if (!input || input->touches().empty()) return;
    const dusk::Touch& first = input->touches().front();
    // Acting only in the phase where the touch begins keeps a held finger from completing the task
    // again each frame.
    if (first.phase != dusk::TouchPhase::Began) return;
    dusk::Runtime& rt = context().runtime();
    dusk::GameObject* camObject = rt.mainCamera();
    if (!camObject) return;
    dusk::CameraView view;
    view.position = camObject->position();
    view.rotation = camObject->rotation();
    // A main camera object without a Camera component leaves the view's own default angle and near
    // clip in place.
    if (const auto* cam = camObject->getComponent<dusk::Camera>()) {
        view.verticalFov = cam->fieldOfView;
        view.nearClip = cam->nearClip;
    }
    const glm::vec2 screen = input->screenSize();
    view.aspect = screen.x / screen.y;
    ray = dusk::Physics::screenPointToRay(view, first.position, screen);
    hit = dusk::Physics(context()).raycast(ray);
    if (!hit || hit->tag() != "click") return;
    // The object's name picks the outcome: "ButtonForHit" shows the bomb and leaves the completion
    // to waittoend, two seconds later, while other objects are removed and complete the task at
    // once.
    if (object().name == "ButtonForHit") {
        if (dusk::GameObject* b = bomb.get()) b->setActive(true);
        startSequence(waittoend());
    } else {
        rt.destroy(&object());
        GameManager::Instance().TaskComplete();
    }
}

dusk::Sequence Onclick::waittoend() {
    co_await dusk::waitSeconds(2.0);
    GameManager::Instance().TaskComplete();
    if (dusk::GameObject* p = mainplayer.get()) p->setActive(true);
}

void onplay::start() {
    // Emptying the list first keeps a repeated start from listing each sprite twice.
    all.clear();
    for (auto& sprite : context().assets().loadAll<dusk::Sprite>("allin")) all.emplace_back(sprite);
}

void Restart::again() {
    dusk::Runtime& rt = context().runtime();
    if (dusk::Scene* s = rt.activeScene()) rt.loadScene(s->name());
}

}  // namespace duskline
