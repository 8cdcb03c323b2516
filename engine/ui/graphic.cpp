// Cross-fades and fill amounts of graphics.
#include "engine/ui/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.h"
#include "engine/ui/control_group.h"

namespace dusk {
namespace {
// Works out how opaque a graphic is and how far an image is filled. crossFadeAlpha() stores a
// fade, update() moves fs_.alpha along it, and opacity() multiplies that by the colour's alpha and
// the control groups' alpha. Clamping here also turns NaN into 0, so it can't spread through those
// products.
float clamp01(float v) {
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

void Graphic::setFadeAlpha(float alpha) {
    fs_.fade.active = false;
    fs_.alpha = clamp01(alpha);
}

void Graphic::crossFadeAlpha(float target, float seconds, bool ignoreTimeScale) {
    target = clamp01(target);
    // Negated so that a NaN duration also jumps straight to the target.
    if (!(seconds > 0.0f)) {
        setFadeAlpha(target);
        return;
    }
    Context* cx = contextOrNull();
    // Starts from the current alpha, so a fade replacing another doesn't jump. The stamped frame
    // makes update() skip the frame the fade began in.
    fs_.fade = Fade{
        true, ignoreTimeScale, fs_.alpha, target, seconds, 0.0f, cx ? cx->time().frameCount : 0};
}

void Graphic::update() {
    if (!fs_.fade.active) return;
    const Time& t = context().time();
    if (t.frameCount == fs_.fade.frame) return;
    fs_.fade.elapsed += fs_.fade.unscaled ? t.unscaledDeltaTime : t.deltaTime;
    // A small tolerance: the steps are floats summed up to the duration.
    if (fs_.fade.elapsed + 1e-6f >= fs_.fade.duration) {
        fs_.alpha = fs_.fade.to;
        fs_.fade.active = false;
        return;
    }
    // Fading from 1 to 0 over 2 seconds, 0.5 elapsed gives 0.75.
    fs_.alpha =
        fs_.fade.from + (fs_.fade.to - fs_.fade.from) * (fs_.fade.elapsed / fs_.fade.duration);
}

float Graphic::opacity() const {
    float a = clamp01(color.a) * fs_.alpha;
    if (const GameObject* obj = gameObject()) a *= ControlGroup::groupAlpha(*obj);
    return a;
}

float Image::fillAmount() const {
    return clamp01(fillAmount_);
}

void Image::setFillAmount(float amount) {
    fillAmount_ = clamp01(amount);
}

}  // namespace dusk
