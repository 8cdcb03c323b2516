// Behaviour of the render components that runs without a renderer: particle simulation,
// the camera-effect timers, the dissolve timer, checks and registration.
#include "engine/render/render_components.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/skinned_mesh.h"
#include "engine/render/static_lighting.h"

namespace dusk {

// Checks the render components' fields and advances their effects, leaving the results in members
// and materials for a renderer to read. A particle system is seeded in awake(), restarted by
// play() and filled by emit(); its update() first moves and removes the old particles, then emits
// new ones. Camera effects count down fade and blur timers, while a dissolve steps its amount and
// copies it into the materials on its object. The registration at the end makes the component
// types and asset kinds known to the engine.
void Camera::validate(std::vector<std::string>& problems) const {
    // The range tests are written as negations so that NaN, which fails every comparison, is
    // reported too.
    if (!orthographic && !(fieldOfView > 0.0f && fieldOfView < 180.0f))
        problems.push_back("fieldOfView must be between 0 and 180 degrees");
    if (!(nearClip > 0.0f) || !(farClip > nearClip))
        problems.push_back("nearClip must be above 0 and farClip above nearClip");
    if (orthographic && !(orthographicSize > 0.0f))
        problems.push_back("orthographicSize must be above 0 for an orthographic camera");
    if (!(redrawRate >= 0.0f)) problems.push_back("redrawRate must be 0 (every frame) or above");
    if (stillPicture && !orthographic)
        problems.push_back(
            "stillPicture needs an orthographic camera (a perspective view's "
            "picture can not follow its move)");
}

void MeshRenderer::validate(std::vector<std::string>& problems) const {
    if (mesh.empty()) problems.push_back("mesh is not set");
}

// --- particles ---

void ParticleSystem::validate(std::vector<std::string>& problems) const {
    auto atLeastZero = [&](const char* field, float v) {
        if (!(v >= 0.0f) || !std::isfinite(v))
            problems.push_back(std::string(field) + ": must be a number of 0 or more");
    };
    atLeastZero("duration", duration);
    atLeastZero("emissionRate", emissionRate);
    atLeastZero("startSpeed", startSpeed);
    atLeastZero("startSize", startSize);
    atLeastZero("endSize", endSize);
    if (!(lifetime > 0.0f) || !std::isfinite(lifetime))
        problems.push_back("lifetime: must be above 0 seconds");
    // emit() clamps maxParticles again, so a value changed after this check still can not pass the
    // limit.
    if (maxParticles < 0 || maxParticles > maxParticlesLimit)
        problems.push_back("maxParticles: " + std::to_string(maxParticles) + " is outside 0.." +
                           std::to_string(maxParticlesLimit));
    if (burst < 0 || burst > maxParticlesLimit)
        problems.push_back("burst: " + std::to_string(burst) + " is outside 0.." +
                           std::to_string(maxParticlesLimit));
}

// Xorshift step on seed_, which must not be 0 because the sequence would then stay at 0. The top
// 24 bits are divided by 2^24, which a float holds exactly, so the result is at least 0 and below
// 1.
float ParticleSystem::random01() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return float(seed_ >> 8) / float(1u << 24);
}

void ParticleSystem::fields(FieldVisitor& v) {
    v("playOnAwake", playOnAwake);
    v("looping", looping);
    v("duration", duration);
    v("emissionRate", emissionRate);
    v("burst", burst);
    v("lifetime", lifetime);
    v("startSpeed", startSpeed);
    v("spread", spread);
    v("startSize", startSize);
    v("endSize", endSize);
    v("startColor", startColor);
    v("endColor", endColor);
    v("gravity", gravity);
    v("additive", additive);
    v("maxParticles", maxParticles);
}

void ParticleSystem::awake() {
    // Each system gets its own sequence, the same on every run.
    std::uint32_t h = 2166136261u;
    // FNV-1a hash of the object's path: two systems on the same path share a sequence. A hash of 0
    // is replaced by 1 to keep random01() running.
    for (char c : object().path()) h = (h ^ std::uint8_t(c)) * 16777619u;
    seed_ = h ? h : 1u;
    if (playOnAwake) play();
}

// Restarts the emission clock and drops the owed fraction, but keeps live particles, which still
// count towards the cap when the burst is emitted.
void ParticleSystem::play() {
    playing_ = true;
    elapsed_ = 0.0f;
    owed_ = 0.0f;
    if (burst > 0) emit(burst);
}

void ParticleSystem::stop() {
    playing_ = false;
}

void ParticleSystem::emit(int count) {
    const glm::vec3 origin = object().position();
    const glm::vec3 up = object().up();
    // The helper axis must not be nearly parallel to `up`, or the cross product shrinks towards
    // zero and can not be normalised. A steep `up` therefore uses X instead of Y.
    const glm::vec3 side = std::abs(up.y) < 0.9f ? glm::normalize(glm::cross(up, {0, 1, 0}))
                                                 : glm::normalize(glm::cross(up, {1, 0, 0}));
    const glm::vec3 other = glm::cross(up, side);
    const float maxTilt = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    const int most = std::clamp(maxParticles, 0, maxParticlesLimit);
    // Particles beyond the cap are dropped, not queued for later.
    for (int i = 0; i < count && int(particles_.size()) < most; ++i) {
        // The square root spreads directions over the cone's cross-section instead of crowding
        // them round the axis: a random 0.25 gives half of maxTilt.
        float tilt = maxTilt * std::sqrt(random01());
        float turn = 6.2831853f * random01();
        glm::vec3 dir =
            up * std::cos(tilt) + (side * std::cos(turn) + other * std::sin(turn)) * std::sin(tilt);
        // Varies each life by up to a fifth either way: a lifetime of 2 gives 1.6 to 2.4 seconds.
        float life = lifetime * (0.8f + 0.4f * random01());
        particles_.push_back({origin, dir * startSpeed, 0.0f, std::max(life, 0.01f)});
    }
}

void ParticleSystem::update() {
    float dt = context().time().deltaTime;
    // Runs before the emission below, so a new particle is first seen at its origin with age 0.
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Expired particles go first, which frees room under the cap for this frame's emission.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    // Stopped systems return only here, after their remaining particles have moved and aged.
    if (!playing_) return;
    elapsed_ += dt;
    // More than a full system's worth is never owed, so the count always fits an int.
    const float owed = owed_ + emissionRate * dt;
    // Whole particles are emitted and the fraction is carried: at 10 per second and a step of 0.25
    // s, 2.5 are owed, 2 are emitted and 0.5 is kept, so the next frame emits 3. The comparison
    // also turns NaN into 0.
    owed_ = owed > 0.0f ? std::min(owed, float(maxParticlesLimit)) : 0.0f;
    int n = int(owed_);
    owed_ -= float(n);
    if (n > 0) emit(n);
    if (!looping && elapsed_ >= duration) playing_ = false;
}

// --- camera effects ---

void CameraEffects::fadeTo(const glm::vec4& color, float seconds) {
    if (seconds <= 0.0f) {
        fadeColor = color;
        // Cancels a fade still running, which would otherwise overwrite the colour in the next
        // update().
        fadeLeft_ = 0.0f;
        return;
    }
    // Starts from the colour shown now, so a fade begun in the middle of another does not jump.
    fadeFrom_ = fadeColor;
    fadeTarget_ = color;
    fadeTotal_ = fadeLeft_ = seconds;
}

void CameraEffects::blurFor(float seconds, float strength) {
    blurTotal_ = blurLeft_ = std::max(seconds, 0.0f);
    blurMax_ = std::max(strength, 0.0f);
}

float CameraEffects::blurStrength() const {
    if (blurLeft_ <= 0.0f || blurTotal_ <= 0.0f) return 0.0f;
    // For 2 seconds at strength 4 the tail is 0.5 s: full strength until then, and 2 with 0.25 s
    // left.
    float tail = blurTotal_ * 0.25f;
    return blurLeft_ >= tail ? blurMax_ : blurMax_ * (blurLeft_ / tail);
}

void CameraEffects::update() {
    float dt = context().time().unscaledDeltaTime;
    if (fadeLeft_ > 0.0f) {
        fadeLeft_ = std::max(0.0f, fadeLeft_ - dt);
        // Share of the fade done: 0.5 s left of 2 gives 0.75. fadeTotal_ is above 0 here because
        // fadeTo() sets both timers together.
        float t = 1.0f - fadeLeft_ / fadeTotal_;
        fadeColor = fadeFrom_ + (fadeTarget_ - fadeFrom_) * t;
    }
    if (blurLeft_ > 0.0f) blurLeft_ = std::max(0.0f, blurLeft_ - dt);
}

// --- dissolve ---

void Dissolve::awake() {
    if (playOnAwake) play(dissolveOut);
    // Puts the starting amount on the materials before the first update(), whether or not it
    // plays.
    apply();
}

// Continues from the current amount: reversing at 0.5 takes half of `duration`.
void Dissolve::play(bool out) {
    dissolveOut = out;
    playing_ = true;
}

void Dissolve::update() {
    if (!playing_) return;
    // A duration of 0 or less completes the whole change in one update.
    float step = duration > 0.0f ? context().time().deltaTime / duration : 1.0f;
    amount = std::clamp(amount + (dissolveOut ? step : -step), 0.0f, 1.0f);
    // The exact comparison works because the clamp returns the end value itself once it is reached
    // or passed.
    if (amount == (dissolveOut ? 1.0f : 0.0f)) playing_ = false;
    apply();
}

// Overwrites the dissolve value of whichever of these renderers the object has; a missing one is
// skipped.
void Dissolve::apply() {
    if (auto* r = object().getComponent<MeshRenderer>()) r->material.dissolve = amount;
    if (auto* r = object().getComponent<SkinnedMeshRenderer>()) r->material.dissolve = amount;
}

void registerRenderComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<Camera>();
    registerComponent<Light>();
    registerComponent<MeshRenderer>();
    registerComponent<RenderSettings>();
    registerComponent<ParticleSystem>();
    registerComponent<CameraEffects>();
    registerComponent<MinimapMarker>();
    registerComponent<Dissolve>();
    AssetDatabase::registerKind(Mesh::assetKind, loadMesh, {});
    AssetDatabase::registerKind(Texture::assetKind, loadTexture, {});
    registerComponent<SkinnedMeshRenderer>();
    AssetDatabase::registerKind(SkinnedMesh::assetKind, loadSkinnedMesh,
                                [](const std::filesystem::path& root, const std::string& folder) {
                                    return listAssetFiles(root, "models", folder, ".skin.json");
                                });
    registerStaticLighting();
}

}  // namespace dusk
