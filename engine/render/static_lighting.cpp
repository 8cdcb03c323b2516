// The baked-light file: "DUSKLIT1", then (all little-endian) the key (8 bytes), the atlas
// width and height, the number of surfaces (4 bytes each), per surface its vertex count and
// two floats per vertex; the probe grid's origin and cell (six floats), its size (three
// 4-byte counts) and three floats per colour; an FNV-1a checksum (8 bytes) of all before it.
#include "engine/render/static_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/geometric.hpp>
#include <string_view>

#include "engine/core/baked_bytes.h"
#include "engine/core/files.h"
#include "engine/core/fnv.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace dusk {
namespace {

// Eight characters without a closing zero, so sizes and comparisons must use sizeof kMagic and not
// string functions.
constexpr char kMagic[8] = {'D', 'U', 'S', 'K', 'L', 'I', 'T', '1'};
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(64) << 20;
constexpr std::uint32_t kMaxCells = 1u << 20;

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Only what never moves the object or changes its look may sit beside a still surface.
bool passive(const GameObject& o) {
    // This is a list of what is allowed, so a component type not named here makes the object unfit
    // for baking. Its children do not count.
    for (const auto& c : o.components())
        if (!oneOf(c->typeName(), {"MeshRenderer", "BoxCollider", "SphereCollider",
                                   "CapsuleCollider", "MeshCollider", "Light", "AudioSource"}))
            return false;
    return true;
}

// The opposite kind of list from passive(): these three types count as moving the object and other
// components are let through.
bool moves(const GameObject& o) {
    for (const auto& c : o.components())
        if (oneOf(c->typeName(), {"Rigidbody", "Animator", "CharacterController"})) return true;
    return false;
}

// An object follows its parents, so one moving ancestor at any height is enough to rule it out.
// The object itself is not looked at.
bool stillParents(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (moves(*p)) return false;
    return true;
}

// A box or a plane: every triangle's normal is one of at most six.
bool flatFaced(const Mesh& m) {
    std::vector<glm::vec3> normals;
    // Stops at whole triangles, so one or two stray indices at the end are ignored.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const glm::vec3 a = m.vertices[m.indices[t]].position;
        const glm::vec3 n = glm::cross(m.vertices[m.indices[t + 1]].position - a,
                                       m.vertices[m.indices[t + 2]].position - a);
        const float len = glm::length(n);
        // A triangle without area has no normal and is skipped; the negated test also catches a
        // NaN length.
        if (!(len > 0.0f)) continue;
        const glm::vec3 u = n / len;
        // Directions within about 2.6 degrees (a dot product above 0.999) count as the same.
        // Opposite faces have a dot product of -1 and count separately, so a box has six and a
        // plane one. The seventh distinct direction ends the search.
        if (std::none_of(normals.begin(), normals.end(),
                         [&](const glm::vec3& k) { return glm::dot(k, u) > 0.999f; }))
            normals.push_back(u);
        if (normals.size() > 6) return false;
    }
    // A mesh whose triangles all lack area, or that has none, is not flat faced.
    return !normals.empty();
}

}  // namespace

// The stricter test, for surfaces that are baked: the object may carry nothing but the passive
// components. stationary() accepts other components as long as they are not among the moving ones.
bool stillObject(const GameObject& o) {
    return passive(o) && stillParents(o);
}

bool stationary(const GameObject& o) {
    return !moves(o) && stillParents(o);
}

namespace {

// Walks the tree parent first and children in order. That order is part of the result: the key
// hashes surfaces in it, and the file's lists are matched to surfaces by it. An inactive object
// ends the walk for everything below it.
void gather(LightScene& out, GameObject& o) {
    if (!o.activeInHierarchy()) return;
    if (stillObject(o))
        for (MeshRenderer* r : o.getComponents<MeshRenderer>()) {
            if (!r->enabled()) continue;
            const Material& m = r->material;
            auto mesh = std::dynamic_pointer_cast<const Mesh>(r->mesh.asset());
            // Surfaces that are unlit, see-through or dissolving are left out of the bake. The
            // rest are kept, but just the flat-faced ones get the lightmapped mark; the others
            // still count towards the key.
            if (!mesh || m.unlit || m.color.a < 0.999f || m.dissolve > 0.0f) continue;
            out.surfaces.push_back({r, mesh, o.worldMatrix(), flatFaced(*mesh)});
        }
    // A lamp must be the object's one component, so anything beside it, such as a behaviour that
    // could change it, keeps it out of the bake.
    if (o.components().size() == 1)
        if (Light* l = o.getComponent<Light>();
            l && l->enabled() && l->intensity > 0.0f && stillParents(o)) {
            // The two lists grow together: lamps[i] is the component that resolve() marks as
            // baked, lights[i] the values that go into the key.
            out.lamps.push_back(l);
            out.lights.push_back(viewLight(*l));
        }
    for (std::size_t i = 0; i < o.childCount(); ++i) gather(out, *o.child(i));
}

using baked::get;
using baked::put;
using baked::quantised;

}  // namespace

LightScene gatherLightScene(const Scene& scene) {
    LightScene out;
    for (const auto& root : scene.roots()) gather(out, *root);
    // The first root with a RenderSettings in its tree sets the ambient light; later ones are
    // ignored.
    for (const auto& root : scene.roots())
        if (const auto* s = root->getComponentInChildren<RenderSettings>()) {
            out.ambient = glm::vec3(s->ambientColor);
            break;
        }
    return out;
}

// Hashes the gathered scene into the number that names its baked file, so moving a wall or dimming
// a lamp leads to another file name. The result depends on the order of surfaces and lights as
// well as their values.
std::uint64_t lightBakeKey(const LightScene& s) {
    Fnv1a64 f;
    f.add<std::int64_t>(1);  // the key's own format
    auto vec = [&](const glm::vec3& v) {
        for (int i = 0; i < 3; ++i) f.add<std::int64_t>(quantised(v[i]));
    };
    // Each list's length is hashed before its items, so that values can not slide from one list
    // into the next and give the same key.
    f.add<std::int64_t>(std::int64_t(s.surfaces.size()));
    for (const StaticSurface& surface : s.surfaces) {
        f.add<std::int64_t>(surface.lightmapped ? 1 : 0);
        f.add<std::int64_t>(std::int64_t(surface.mesh->vertices.size()));
        // Vertices go in as world positions, which covers the object's place, turn and scale
        // without hashing the matrix itself.
        for (const Vertex& v : surface.mesh->vertices)
            vec(glm::vec3(surface.model * glm::vec4(v.position, 1.0f)));
        vec(glm::vec3(surface.renderer->material.color));
    }
    f.add<std::int64_t>(std::int64_t(s.lights.size()));
    for (const ViewLight& l : s.lights) {
        f.add<std::int64_t>(std::int64_t(l.type));
        vec(l.position);
        vec(l.direction);
        vec(l.color);
        f.add<std::int64_t>(quantised(l.range));
        f.add<std::int64_t>(quantised(l.cosCutoff));
    }
    vec(s.ambient);
    return f.value;
}

// Blends the eight grid cells around `at`, separately for each of the six colours a cell holds.
// The result is black when the colours do not match the grid size or there are none; this also
// keeps a zero size from reaching the arithmetic below.
void ProbeGrid::sample(const glm::vec3& at, glm::vec3 out[6]) const {
    for (int i = 0; i < 6; ++i) out[i] = glm::vec3(0.0f);
    if (colors.size() != std::size_t(size.x) * std::size_t(size.y) * std::size_t(size.z) * 6 ||
        colors.empty())
        return;
    glm::vec3 g = (at - origin) / cell;
    // A zero cell size or a NaN position would give an index that can not be converted to an
    // integer, so the first cell is used instead.
    if (!std::isfinite(g.x) || !std::isfinite(g.y) || !std::isfinite(g.z)) g = glm::vec3(0.0f);
    // Points outside the grid take the colours at its nearest edge.
    g = glm::clamp(g, glm::vec3(0.0f), glm::vec3(size - 1));
    const glm::ivec3 lo = glm::min(glm::ivec3(g), size - 1);
    // On the last cell lo and hi are the same. With 4 cells along x, g.x = 2.25 uses cells 2 and 3
    // with shares 0.75 and 0.25, while g.x = 3 uses cell 3 alone.
    const glm::ivec3 hi = glm::min(lo + 1, size - 1);
    const glm::vec3 t = g - glm::vec3(lo);
    // The bits of c choose the corner, bit 0 for x, bit 1 for y and bit 2 for z, so c = 5 takes
    // hi.x, lo.y, hi.z. The eight weights sum to 1.
    for (int c = 0; c < 8; ++c) {
        const int x = c & 1 ? hi.x : lo.x, y = c & 2 ? hi.y : lo.y, z = c & 4 ? hi.z : lo.z;
        const float w =
            (c & 1 ? t.x : 1.0f - t.x) * (c & 2 ? t.y : 1.0f - t.y) * (c & 4 ? t.z : 1.0f - t.z);
        if (w <= 0.0f) continue;
        const glm::vec3* cube = &colors[index(x, y, z) * 6];
        for (int i = 0; i < 6; ++i) out[i] += cube[i] * w;
    }
}

std::filesystem::path bakedLightingPath(const std::filesystem::path& assetsDir,
                                        const std::string& scene, std::uint64_t key) {
    // Sixteen hex digits and the closing zero. The padding keeps names the same length: scene
    // "Hall" with key 0x2a gives "Hall.000000000000002a.lightmap".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    return assetsDir / "lightmaps" / (scene + "." + hex + ".lightmap");
}

bool hasBakedLighting(const std::filesystem::path& assetsDir, const std::string& scene) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(assetsDir / "lightmaps", ec)) {
        const std::string name = e.path().filename().string();
        // The dot is part of the comparison, so files of "Hall2" do not count for "Hall". The key
        // is not compared, which is how resolve() tells an outdated bake from none. A lightmaps
        // folder that can not be opened gives an empty loop and false.
        if (name.size() > scene.size() + 1 && name.compare(0, scene.size() + 1, scene + ".") == 0 &&
            e.path().extension() == ".lightmap")
            return true;
    }
    return false;
}

std::filesystem::path bakedLightmapPicture(const std::filesystem::path& lightingFile) {
    std::filesystem::path p = lightingFile;
    // Replaces the last extension alone, so the key stays in the name and ties the picture to its
    // lighting file.
    return p.replace_extension(".png");
}

LightingRead readBakedLighting(const std::filesystem::path& file, BakedLighting& out,
                               std::string& why) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return LightingRead::Missing;
    std::string error;
    const std::optional<std::string> content = readFile(file, &error, kMaxFileBytes);
    if (!content) {
        why = error;
        return LightingRead::Damaged;
    }
    const std::string& in = *content;
    // The smallest size is 36 bytes: magic, key, three 4-byte numbers and checksum. Testing it
    // first keeps the size - 8 below from wrapping round and covers the fixed header reads.
    if (in.size() < 8 + 8 + 12 + 8 || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
        why = "it is not a baked light file";
        return LightingRead::Damaged;
    }
    Fnv1a64 f;
    // Covers everything but the last 8 bytes, which hold the checksum itself, as
    // writeBakedLighting laid them out.
    f.bytes(in.data(), in.size() - 8);
    if (f.value != get<std::uint64_t>(in, in.size() - 8)) {
        why = "its checksum does not match";
        return LightingRead::Damaged;
    }
    // The checksum holds, so the counts are as written; they are still checked against the
    // length, since a file may come from a broken baker.
    const std::size_t end = in.size() - 8;
    std::size_t at = 8;
    // Compares with what is left instead of adding to `at`, so a huge count can not overflow the
    // test. The first part guards the subtraction when `at` has already passed the end.
    auto have = [&](std::uint64_t bytes) { return at <= end && bytes <= end - at; };
    BakedLighting b;
    b.key = get<std::uint64_t>(in, at);
    b.atlasWidth = int(get<std::uint32_t>(in, at + 8));
    b.atlasHeight = int(get<std::uint32_t>(in, at + 12));
    const std::uint32_t surfaces = get<std::uint32_t>(in, at + 16);
    // Steps over the 8-byte key and three 4-byte numbers, to offset 28.
    at += 20;
    if (!have(std::uint64_t(surfaces) * 4)) {
        why = "its length does not match its header (cut short?)";
        return LightingRead::Damaged;
    }
    b.uv2.resize(surfaces);
    for (auto& uv : b.uv2) {
        // Without room for the count, the largest value stands in, and the length test after it
        // then fails. Testing before the resize also stops a false count from asking for a vast
        // amount of memory.
        const std::uint32_t n = have(4) ? get<std::uint32_t>(in, at) : 0xffffffffu;
        at += 4;
        if (!have(std::uint64_t(n) * 8)) {
            why = "its length does not match its header (cut short?)";
            return LightingRead::Damaged;
        }
        uv.resize(n);
        for (auto& p : uv) {
            p = {get<float>(in, at), get<float>(in, at + 4)};
            at += 8;
        }
    }
    if (!have(24 + 12)) {
        why = "its length does not match its header (cut short?)";
        return LightingRead::Damaged;
    }
    for (int i = 0; i < 3; ++i) b.probes.origin[i] = get<float>(in, at + 4 * std::size_t(i));
    for (int i = 0; i < 3; ++i) b.probes.cell[i] = get<float>(in, at + 12 + 4 * std::size_t(i));
    at += 24;
    std::uint64_t cells = 1;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t n = get<std::uint32_t>(in, at);
        at += 4;
        b.probes.size[i] = int(std::min<std::uint32_t>(n, kMaxCells));
        cells *= n;
    }
    // A cell takes 6 colours of 12 bytes, 72 in all, so a 2 x 3 x 4 grid needs 1728 bytes. The
    // colours must end exactly where the checksum starts; spare bytes are refused as well.
    if (cells > kMaxCells || !have(cells * 6 * 12) || at + cells * 6 * 12 != end) {
        why = "its probe grid does not match its length";
        return LightingRead::Damaged;
    }
    b.probes.colors.resize(std::size_t(cells) * 6);
    for (auto& c : b.probes.colors) {
        c = {get<float>(in, at), get<float>(in, at + 4), get<float>(in, at + 8)};
        at += 12;
    }
    // `out` is filled at the very end, so a missing or damaged file leaves the caller's value
    // unchanged.
    out = std::move(b);
    return LightingRead::Ok;
}

// Returns an empty string on success, else the error text. The order and widths here must match
// readBakedLighting step for step; a change to either needs the other changed too.
std::string writeBakedLighting(const std::filesystem::path& file, const BakedLighting& b) {
    std::string out(kMagic, sizeof kMagic);
    put(out, b.key);
    put(out, std::uint32_t(b.atlasWidth));
    put(out, std::uint32_t(b.atlasHeight));
    put(out, std::uint32_t(b.uv2.size()));
    for (const auto& uv : b.uv2) {
        put(out, std::uint32_t(uv.size()));
        for (const glm::vec2& p : uv) {
            put(out, p.x);
            put(out, p.y);
        }
    }
    for (int i = 0; i < 3; ++i) put(out, b.probes.origin[i]);
    for (int i = 0; i < 3; ++i) put(out, b.probes.cell[i]);
    for (int i = 0; i < 3; ++i) put(out, std::uint32_t(b.probes.size[i]));
    for (const glm::vec3& c : b.probes.colors)
        for (int i = 0; i < 3; ++i) put(out, c[i]);
    // Hashes all bytes so far, magic included, so it must come after the last value and before the
    // checksum is added.
    Fnv1a64 f;
    f.bytes(out.data(), out.size());
    put(out, f.value);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (auto error = writeFileAtomic(file, out)) return *error;
    return {};
}

void StaticLighting::sceneStarted() {
    pending_ = true;
    const Runtime* rt = scene_->runtime();
    startedFrame_ = rt ? long(rt->time().frameCount) : 0;
}

void StaticLighting::fixedStep(float) {
    const Runtime* rt = scene_->runtime();
    // The scene started in the frame after startedFrame_; its starts run after that
    // frame's fixed steps.
    if (!pending_ || (rt && long(rt->time().frameCount) <= startedFrame_ + 1)) return;
    resolvePending();
}

void StaticLighting::resolvePending() {
    if (!pending_) return;
    // Cleared before the work, so a failed attempt is not repeated on the following steps;
    // sceneStarted sets it again.
    pending_ = false;
    resolve();
}

// Matches the running scene to a baked file by its key and switches over only when everything
// fits. Until the last checks pass, no renderer or lamp is touched, so each early return leaves
// the scene lit at draw time.
void StaticLighting::resolve() {
    const Runtime* rt = scene_->runtime();
    if (!rt || loaded_) return;
    LightScene s = gatherLightScene(*scene_);
    const auto lit = std::count_if(s.surfaces.begin(), s.surfaces.end(),
                                   [](const StaticSurface& x) { return x.lightmapped; });
    // With nothing to light map there is no file to expect, so it returns without a message.
    if (lit == 0) return;
    const std::uint64_t key = lightBakeKey(s);
    const std::filesystem::path file =
        bakedLightingPath(rt->config().assetsDir, scene_->name(), key);
    const std::string who = "Light map of " + scene_->name() + ": ";
    const std::string unbaked =
        "; lit by its lamps at draw time (tools/lightbake/bake makes it again)";
    std::string why;
    switch (readBakedLighting(file, baked_, why)) {
        case LightingRead::Missing: {
            // Both cases have the same effect. A file with another key means the scene changed
            // after a bake and deserves a warning; no file at all is a normal state.
            if (hasBakedLighting(rt->config().assetsDir, scene_->name()))
                Log::warning(who + "no baked file " + file.filename().string() +
                             "; the scene's baked files are of other geometry or lamps" + unbaked);
            else
                Log::info(who + "no baked file " + file.string() + unbaked);
            return;
        }
        case LightingRead::Damaged:
            Log::error(who + "the baked file " + file.string() + " is damaged: " + why + unbaked);
            return;
        case LightingRead::Ok:
            break;
    }
    // The file must carry the key in its name, one list for each lightmapped surface, and as many
    // coordinates as that mesh has vertices. The comparison of list counts comes first, so i stays
    // in range; once fits is false the loop reads no more lists.
    bool fits = baked_.key == key && baked_.uv2.size() == std::size_t(lit);
    std::size_t i = 0;
    for (const StaticSurface& x : s.surfaces)
        if (x.lightmapped && fits) fits = baked_.uv2[i++].size() == x.mesh->vertices.size();
    if (!fits) {
        Log::error(who + "the baked file " + file.string() + " does not fit the level's surfaces" +
                   unbaked);
        baked_ = {};
        return;
    }
    picture_ = bakedLightmapPicture(file);
    for (const StaticSurface& x : s.surfaces)
        if (x.lightmapped) {
            // The number is the surface's place in surfaces_, filled in the same order as
            // baked_.uv2, so one index serves both. Skipping or reordering surfaces here would
            // give them each other's coordinates.
            x.renderer->lightmapSurface = int(surfaces_.size());
            surfaces_.push_back({x.renderer, x.mesh});
        }
    // Marked after the surfaces are in place, so lamps count as baked only when there is a light
    // map to take over from them.
    for (Light* l : s.lamps) l->baked = true;
    loaded_ = true;
    Log::info(who + std::to_string(lit) + " surfaces, " + std::to_string(s.lamps.size()) +
              " lamps from its baked file");
}

void registerStaticLighting() {
    // Repeated calls register the factory once; a second registration would try to add the system
    // to a scene twice.
    static bool done = false;
    if (done) return;
    done = true;
    Scene::registerSystemFactory([](Scene& scene) {
        scene.addSystem(typeid(StaticLighting), std::make_unique<StaticLighting>(scene));
    });
}

}  // namespace dusk
