// The navigation of one scene, as a scene system: the mesh built from the scene's static
// colliders, its cover spots, the crowd of walking soldiers and the list of live soldiers
// that perception searches. A scene file only says how big its walkers are
// (NavMeshSettings); a box added to the level changes the mesh with nothing else to edit.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/ai/navmesh.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/profile.h"
#include "engine/core/scene.h"

namespace dusk {

class Context;

class Soldier;

// The walkers' size for the scene's navigation mesh. Its presence also builds the mesh as
// the scene starts; without one it is built with the default size when a soldier first
// needs it.
class NavMeshSettings : public Behaviour {
    DUSK_BEHAVIOUR(NavMeshSettings)
  public:
    float agentRadius = 0.4f;
    float agentHeight = 1.8f;
    void fields(FieldVisitor& v) override {
        v("agentRadius", agentRadius);
        v("agentHeight", agentHeight);
    }
    void validate(std::vector<std::string>& problems) const override;
};

// Time spent per part of the soldiers' work, for benchmarks and the frame profile.
struct AiTimings {
    double thinkSeconds = 0;    // decisions, perception bookkeeping, shooting
    double physicsSeconds = 0;  // their ray casts and capsule moves
    double navSeconds = 0;      // path requests and crowd steering
    void clear() { *this = {}; }
};

class Navigation : public SceneSystem {
  public:
    explicit Navigation(Scene& scene);
    ~Navigation() override;

    // The navigation of the object's scene, or of the active scene of the context's runtime.
    static Navigation* of(const GameObject& object);
    static Navigation* active(const Context& context);

    // Built on first use from the scene's live static colliders; nullptr (reported once)
    // when the scene has no walkable surface.
    NavMesh* mesh();
    const std::vector<CoverSpot>& cover();
    // Rebuilds mesh and cover from the colliders as they are now (the crowd is dropped, so
    // only before soldiers walk: level tools and tests).
    void rebuild();

    void sceneStarted() override;
    void fixedStep(float dt) override;

    // Live soldiers, in the order they came; kept by the soldiers themselves.
    const std::vector<Soldier*>& soldiers() const { return soldiers_; }
    void addSoldier(Soldier* s);
    void removeSoldier(Soldier* s);

    static AiTimings& timings();
    // While on, each mesh is built from the level and written as the scene's baked file
    // (assets/navmesh/SCENE.KEY.navmesh, one per level geometry) instead of read from it.
    static bool& baking();

    // A body left by a dead soldier. The scene keeps the latest kMaxBodies; older ones go,
    // so a long battle does not pile up figures for the renderer.
    // Of those, the latest kMaxRagdolls may still be falling as ragdolls; beyond that the
    // oldest falling one is stopped where it lies.
    void addBody(GameObject* body);
    static constexpr std::size_t kMaxBodies = 16;
    static constexpr std::size_t kMaxRagdolls = 6;

  private:
    void build();
    // The scene's baked mesh when its file is whole and of this geometry; false (said in
    // the log) sends build() on to Recast.
    bool loadBaked(const std::filesystem::path& file, std::uint64_t key, const NavAgentSize& size);
    Scene* scene_;
    std::unique_ptr<NavMesh> mesh_;
    std::vector<CoverSpot> cover_;
    std::vector<Soldier*> soldiers_;
    std::vector<Ref<GameObject>> bodies_;
    std::vector<Ref<Soldier>> refs_;  // the same soldiers, for the goodbye at teardown
    bool tried_ = false;
};

// Adds to a timing slot for the life of the scope, and counts as AI in the frame profile.
// Nested timers pause the outer one, so each slot holds only its own part (a ray cast
// inside a decision counts as physics).
class ScopedTimer {
  public:
    using Clock = std::chrono::steady_clock;
    explicit ScopedTimer(double& slot) : slot_(slot), outer_(active()) {
        const Clock::time_point now = Clock::now();
        if (outer_) outer_->flush(now);
        start_ = now;
        active() = this;
    }
    ~ScopedTimer() {
        const Clock::time_point now = Clock::now();
        flush(now);
        active() = outer_;
        if (outer_) outer_->start_ = now;
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;

  private:
    static ScopedTimer*& active() {
        static ScopedTimer* current = nullptr;
        return current;
    }
    void flush(Clock::time_point now) {
        slot_ += std::chrono::duration<double>(now - start_).count();
        start_ = now;
    }
    double& slot_;
    ScopedTimer* outer_;
    Clock::time_point start_;
    ProfileScope profile_{ProfileSection::AI};
};

// Registers the AI components and gives every scene made from now on its Navigation.
void registerAiComponents();

}  // namespace dusk
