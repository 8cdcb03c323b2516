// The light baker: second UVs for a level's flat still surfaces (one chart per face,
// shelf-packed with a border), the still lamps' and the moon's light on them with shadows
// cast by all still geometry, one bounce and the sky's light with its occlusion, and a probe
// grid for what moves. Ray casts go through a bounding-volume tree of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/static_lighting.h"

namespace lightbake {

struct Settings {
    int maxAtlas = 1024;          // the light map's largest side
    float texelsPerMetre = 4.0f;  // the most; lowered until everything fits
    int border = 2;               // texels around each chart, filled from its edge
    int bounceRays = 16;          // per texel
    int probeRays = 64;           // per probe
    float probeCell = 3.0f;       // metres across
    int threads = 4;
};

struct Result {
    dusk::BakedLighting baked;
    std::vector<std::uint8_t> rgba;  // atlasWidth x atlasHeight, rows from the bottom, RGBM
    float texelsPerMetre = 0.0f;
    int charts = 0;
    std::string error;  // empty: baked
};

Result bake(const dusk::LightScene& scene, const Settings& settings);

}  // namespace lightbake
