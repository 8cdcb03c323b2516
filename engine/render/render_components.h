// What scene objects tell the renderer: cameras, lights, mesh renderers with their own
// material, the scene's ambient light and fog, particles, the camera-effect layer (fade,
// blur), minimap markers and the dissolve effect. State only, so headless runs and tests
// use them as they are; a renderer reads them once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/component.h"
#include "engine/core/live_list.h"
#include "engine/render/mesh.h"

namespace dusk {

enum class CameraClear { SolidColor, DepthOnly, Nothing };
template <>
struct EnumNames<CameraClear> {
    static constexpr std::array names{"SolidColor", "DepthOnly", "Nothing"};
};

// Cameras draw in order of `depth`, lowest first: the main camera at 0, and an overlay
// camera for the first-person arms at 1 that clears depth only and sees only their layer.
class Camera : public Behaviour {
    DUSK_BEHAVIOUR(Camera)
  public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    CameraClear clearFlags = CameraClear::SolidColor;
    glm::vec4 backgroundColor{0.05f, 0.06f, 0.1f, 1.0f};
    float depth = 0.0f;
    std::int32_t cullingMask = -1;  // bit n: objects of layer n are drawn
    bool orthographic = false;
    float orthographicSize = 10.0f;                  // half the view's height, world units
    glm::vec4 viewportRect{0.0f, 0.0f, 1.0f, 1.0f};  // x, y, width, height; 0..1 of the screen
    bool showMinimapMarkers = false;                 // the minimap's camera draws the markers
    // Times a second the camera's picture of the scene is drawn anew; 0: every frame. In
    // between the last picture is shown again, moved with the camera, with the markers drawn
    // over it each frame: a small top-down view needs no full scene draw per frame.
    float redrawRate = 0.0f;
    // The camera's picture holds the level's still surfaces only (those the light baker
    // calls still; soldiers, the player, bodies and pick-ups need markers to be seen), all of
    // them, drawn once and again only when the still surfaces, the camera's turn, its zoom or
    // its viewport's size change. Each frame shows the part under the viewport, with the
    // markers over it. For an orthographic camera only (a minimap).
    bool stillPicture = false;

    bool seesLayer(int layer) const {
        return layer >= 0 && layer < 32 && ((std::uint32_t(cullingMask) >> layer) & 1u);
    }

    void fields(FieldVisitor& v) override {
        v("fieldOfView", fieldOfView);
        v("nearClip", nearClip);
        v("farClip", farClip);
        v("clearFlags", clearFlags);
        v("backgroundColor", backgroundColor);
        v("depth", depth);
        v("cullingMask", cullingMask);
        v("orthographic", orthographic);
        v("orthographicSize", orthographicSize);
        v("viewportRect", viewportRect);
        v("showMinimapMarkers", showMinimapMarkers);
        v("redrawRate", redrawRate);
        v("stillPicture", stillPicture);
    }
    void validate(std::vector<std::string>& problems) const override;
};

enum class LightType { Directional, Point, Spot };
template <>
struct EnumNames<LightType> {
    static constexpr std::array names{"Directional", "Point", "Spot"};
};

// Directional lights shine along their object's forward (+Z); spots too, in a cone of
// `spotAngle` degrees; point and spot lights fade out at `range`.
class Light : public Behaviour {
    DUSK_BEHAVIOUR(Light)
  public:
    LightType type = LightType::Directional;
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    // In the scene's light map and probes (set at load by StaticLighting): drawn only
    // from them, not summed again at draw time.
    bool baked = false;

    void fields(FieldVisitor& v) override {
        v("lightType", type);  // "type" names the component in scene files
        v("color", color);
        v("intensity", intensity);
        v("range", range);
        v("spotAngle", spotAngle);
    }
};

struct Material {
    glm::vec4 color{1.0f};
    AssetRef<Texture> texture;  // none: plain colour
    glm::vec2 tiling{1.0f};
    glm::vec4 emission{0.0f};  // added after lighting
    // A glow in this colour that grows towards the silhouette, added after the fog: a
    // soldier's team reads against the dark at any distance. Alpha: the glow facing the
    // camera, as a share of the glow at the edge. Black: none.
    glm::vec4 rim{0.0f};
    bool unlit = false;
    float dissolve = 0.0f;  // 0 whole .. 1 gone
    glm::vec4 dissolveEdgeColor{1.0f, 0.55f, 0.1f, 1.0f};

    void fields(FieldVisitor& v) {
        v("color", color);
        v("texture", texture);
        v("tiling", tiling);
        v("emission", emission);
        v("rim", rim);
        v("unlit", unlit);
        v("dissolve", dissolve);
        v("dissolveEdgeColor", dissolveEdgeColor);
    }
};

// Each renderer owns its material, so changing one gun's skin changes only that gun (a copy
// of the object copies the material with it).
class MeshRenderer : public Behaviour {
    DUSK_BEHAVIOUR(MeshRenderer)
  public:
    AssetRef<Mesh> mesh;  // "box", "sphere", ... or an OBJ under models/
    Material material;
    // Its place among the scene's lightmapped surfaces (StaticLighting), -1: none.
    int lightmapSurface = -1;

    void fields(FieldVisitor& v) override {
        v("mesh", mesh);
        v("material", material);
    }
    void validate(std::vector<std::string>& problems) const override;
};

// Ambient light and fog of the scene; the first active one counts.
class RenderSettings : public Behaviour {
    DUSK_BEHAVIOUR(RenderSettings)
  public:
    glm::vec4 ambientColor{0.25f, 0.25f, 0.3f, 1.0f};
    bool fog = false;
    glm::vec4 fogColor{0.1f, 0.1f, 0.15f, 1.0f};
    float fogDensity = 0.02f;  // exponential squared

    void fields(FieldVisitor& v) override {
        v("ambientColor", ambientColor);
        v("fog", fog);
        v("fogColor", fogColor);
        v("fogDensity", fogDensity);
    }
};

// Camera-facing particles (muzzle smoke, fire, blasts), simulated on scaled time.
class ParticleSystem : public Behaviour {
    DUSK_BEHAVIOUR(ParticleSystem)
  public:
    struct Particle {
        glm::vec3 position;
        glm::vec3 velocity;
        float age;
        float lifetime;
    };

    bool playOnAwake = true;
    bool looping = true;
    float duration = 1.0f;       // seconds of emission when not looping
    float emissionRate = 10.0f;  // particles per second while emitting
    std::int32_t burst = 0;      // particles emitted at once when it starts playing
    float lifetime = 1.0f;
    float startSpeed = 1.0f;
    float spread = 25.0f;  // cone around the object's up, degrees
    float startSize = 0.3f;
    float endSize = 0.6f;
    glm::vec4 startColor{1.0f};
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
    float gravity = 0.0f;   // metres per second squared downwards (negative rises)
    bool additive = false;  // fire and flashes add light; smoke blends
    std::int32_t maxParticles = 200;

    void play();
    void stop();  // stops emitting; live particles run out
    void emit(int count);
    bool isPlaying() const { return playing_; }
    bool isAlive() const { return playing_ || !particles_.empty(); }
    const std::vector<Particle>& particles() const { return particles_; }

    // Most particles one system may hold.
    static constexpr std::int32_t maxParticlesLimit = 10000;

    void awake() override;
    void update() override;
    void fields(FieldVisitor& v) override;
    void validate(std::vector<std::string>& problems) const override;

  private:
    float random01();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0.0f;
    float owed_ = 0.0f;  // fractional particles carried to the next frame
    std::uint32_t seed_ = 0x9e3779b9u;
};

// The camera-effect layer over the 3D view: a fade to a colour over a time (the colour's
// alpha is the cover; fade to alpha 0 to clear it) and a blur for a time. Runs on real time,
// so it still works while the game is paused.
class CameraEffects : public Behaviour {
    DUSK_BEHAVIOUR(CameraEffects)
  public:
    glm::vec4 fadeColor{0.0f, 0.0f, 0.0f, 0.0f};  // what is drawn now
    bool coversUi = false;                        // the fade also covers the user interface

    void fadeTo(const glm::vec4& color, float seconds);
    bool fading() const { return fadeLeft_ > 0.0f; }
    // Blurs the view at `strength` (pixels) for `seconds`, easing out over the last quarter.
    void blurFor(float seconds, float strength = 4.0f);
    float blurStrength() const;

    void update() override;
    void fields(FieldVisitor& v) override {
        v("fadeColor", fadeColor);
        v("coversUi", coversUi);
    }

  private:
    glm::vec4 fadeFrom_{0.0f}, fadeTarget_{0.0f};
    float fadeTotal_ = 0.0f, fadeLeft_ = 0.0f;
    float blurTotal_ = 0.0f, blurLeft_ = 0.0f, blurMax_ = 0.0f;
};

// A dot on the minimap for its object; hidden markers are not drawn.
class MinimapMarker : public Behaviour {
    DUSK_BEHAVIOUR(MinimapMarker)
  public:
    glm::vec4 color{1.0f, 0.2f, 0.2f, 1.0f};
    float size = 2.0f;  // world units across
    bool visible = true;

    void show() { visible = true; }
    void hide() { visible = false; }

    void fields(FieldVisitor& v) override {
        v("color", color);
        v("size", size);
        v("visible", visible);
    }
};

// Dissolves the MeshRenderer, SkinnedMeshRenderer or UI Image on its object in or out over a
// time.
class Dissolve : public Behaviour {
    DUSK_BEHAVIOUR(Dissolve)
  public:
    float amount = 0.0f;  // 0 whole .. 1 gone
    float duration = 1.0f;
    bool playOnAwake = false;
    bool dissolveOut = true;  // false: from gone to whole

    void play(bool out);
    bool playing() const { return playing_; }

    void awake() override;
    void update() override;
    void fields(FieldVisitor& v) override {
        v("amount", amount);
        v("duration", duration);
        v("playOnAwake", playOnAwake);
        v("dissolveOut", dissolveOut);
    }

  private:
    void apply();
    bool playing_ = false;
};

// Registers the components and the Mesh and Texture asset kinds; idempotent.
void registerRenderComponents();

}  // namespace dusk
