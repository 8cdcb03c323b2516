// The bake: triangles into a tree, faces into charts, charts into the atlas, then light per
// texel in two passes (direct, then the bounce that reads the direct pass), the border
// filled outward from each chart's edge, and the probes last.
#include "tools/lightbake/lightbake.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <thread>

namespace lightbake {
namespace {

using dusk::LightScene;
using dusk::ViewLight;
using glm::vec2;
using glm::vec3;

// Turns a scene's still surfaces into an RGBM light map, second UVs that point into it and a grid
// of light probes with six colours each. bake gathers one list of triangles; the charts and the
// Tree refer to it by index, so it has to be complete before the first ray. Direct light, bounce
// and probes then share the same lambdas and the same tree, which is not changed while threads
// run. Jobs write only texels or cells of their own, and parallel joins its threads before the
// next step, because the bounce and the probes read the finished direct map. Random rays are
// seeded from the texel or cell, so the result does not depend on the number of threads.
constexpr float kPi = 3.14159265358979f;
// The distance given to a directional light, which has no position: a caster further off than this
// throws no shadow.
constexpr float kFar = 2000.0f;
constexpr float kLift = 0.02f;  // ray starts off the surface, against self-shadowing acne
// A lamp sits in its fitting (the top of its post, its bulb): what lies this close to it
// does not shadow it.
constexpr float kLampClear = 0.3f;

// Kept as a corner and two edges, the form walk's intersection test uses; the corners are a, a +
// e1 and a + e2.
struct Tri {
    vec3 a, e1, e2, n;  // n: unit face normal
    int chart;          // -1: a shadow caster only
    vec3 albedo;
    int surface;  // its place in the scene's surfaces
};

// Starts inside out, so the first point added sets both corners, and adding an empty box changes
// nothing. An empty box is recognised by lo being greater than hi.
struct Box {
    vec3 lo{std::numeric_limits<float>::max()}, hi{-std::numeric_limits<float>::max()};
    void add(const vec3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    void add(const Box& b) {
        lo = glm::min(lo, b.lo);
        hi = glm::max(hi, b.hi);
    }
};

// tri stays -1 on a miss. front tells whether the ray met the side the normal points out of; a ray
// that starts inside a solid sees backs.
struct Hit {
    int tri = -1;
    float t = 0.0f;
    bool front = false;
};

// A bounding-volume tree over the triangles, split at the median of the longest axis.
class Tree {
  public:
    // Keeps a reference to the triangles and sorts only a list of their indices, so the caller's
    // vector must outlive the tree and stay unchanged, while triangle numbers held by charts
    // remain valid.
    explicit Tree(std::vector<Tri>& tris) : tris_(tris) {
        order_.resize(tris.size());
        for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = int(i);
        if (!tris.empty()) build(0, int(tris.size()));
    }

    Hit nearest(const vec3& o, const vec3& d, float tmax) const {
        return walk(o, d, tmax, false, nullptr);
    }
    // `through`: surfaces the ray passes (a lamp's own fitting), none when empty.
    bool blocked(const vec3& o, const vec3& d, float tmax,
                 const std::vector<int>* through = nullptr) const {
        // Any hit will do here, so walk stops at the first one it finds rather than the closest.
        // An empty list becomes null, which spares the search for each triangle.
        return walk(o, d, tmax, true, through && !through->empty() ? through : nullptr).tri >= 0;
    }

  private:
    struct Node {
        Box box;
        int first = 0, count = 0;  // a leaf when count > 0
        int right = 0;             // inner node: the left child follows it
    };

    // Writes the node before its children, so the left child lands at at + 1 and only the right
    // one's index needs storing. The node is reached by index each time because the recursion
    // grows nodes_, which may move its elements and would leave a reference dangling.
    int build(int first, int count) {
        const int at = int(nodes_.size());
        nodes_.emplace_back();
        Box box, centres;
        for (int i = first; i < first + count; ++i) {
            const Tri& t = tris_[std::size_t(order_[std::size_t(i)])];
            box.add(t.a);
            box.add(t.a + t.e1);
            box.add(t.a + t.e2);
            centres.add(t.a + (t.e1 + t.e2) / 3.0f);
        }
        nodes_[std::size_t(at)].box = box;
        // Leaves hold up to four triangles. Nine split into 4 and 5, and the 5 again into 2 and 3.
        if (count <= 4) {
            nodes_[std::size_t(at)].first = first;
            nodes_[std::size_t(at)].count = count;
            return at;
        }
        // The spread of the centroids, not of the box, picks the axis, so one long triangle does
        // not decide the split.
        const vec3 ext = centres.hi - centres.lo;
        const int axis = ext.x > ext.y && ext.x > ext.z ? 0 : ext.y > ext.z ? 1 : 2;
        const int mid = first + count / 2;
        // Only the halves matter, not the order within them, so a partial sort is enough. The
        // split goes by count, so the recursion ends even when all centroids coincide.
        std::nth_element(order_.begin() + first, order_.begin() + mid,
                         order_.begin() + first + count, [&](int a, int b) {
                             const Tri& p = tris_[std::size_t(a)];
                             const Tri& q = tris_[std::size_t(b)];
                             return (p.a + (p.e1 + p.e2) / 3.0f)[axis] <
                                    (q.a + (q.e1 + q.e2) / 3.0f)[axis];
                         });
        build(first, mid - first);
        const int right = build(mid, first + count - mid);
        nodes_[std::size_t(at)].right = right;
        return at;
    }

    // Clips the ray to the three pairs of planes and keeps what lies between 0 and tmax. A
    // negative tmax makes leave smaller than enter, so such a ray meets nothing.
    static bool slab(const Box& b, const vec3& o, const vec3& inv, float tmax) {
        const vec3 t0 = (b.lo - o) * inv, t1 = (b.hi - o) * inv;
        const vec3 mn = glm::min(t0, t1), mx = glm::max(t0, t1);
        const float enter = std::max(std::max(mn.x, mn.y), std::max(mn.z, 0.0f));
        const float leave = std::min(std::min(mx.x, mx.y), std::min(mx.z, tmax));
        return enter <= leave;
    }

    // Walks the tree with a stack of its own. Each hit shortens tmax, so boxes and triangles
    // further away drop out and the last hit recorded is the nearest. With `any` the first hit is
    // returned, whatever its distance.
    Hit walk(const vec3& o, const vec3& d, float tmax, bool any,
             const std::vector<int>* through) const {
        Hit best;
        if (nodes_.empty()) return best;
        const vec3 inv(1.0f / d.x, 1.0f / d.y, 1.0f / d.z);
        int stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[std::size_t(stack[--top])];
            if (!slab(n.box, o, inv, tmax)) continue;
            if (n.count == 0) {
                const int self = int(&n - nodes_.data());
                // The halving in build keeps the depth close to the logarithm of the triangle
                // count, far below 64. A node that found no room would have its children left out.
                if (top + 2 > 64) continue;
                // The left child is pushed last and so visited first; it sits directly after its
                // parent in nodes_.
                stack[top++] = n.right;
                stack[top++] = self + 1;
                continue;
            }
            for (int i = n.first; i < n.first + n.count; ++i) {
                const int ti = order_[std::size_t(i)];
                const Tri& t = tris_[std::size_t(ti)];
                if (through &&
                    std::find(through->begin(), through->end(), t.surface) != through->end())
                    continue;
                // Solves for the hit as weights u and v along the two edges plus a distance along
                // the ray. Both signs of det are accepted, so triangles are met from either side;
                // a det near zero means the ray runs parallel to the face.
                const vec3 p = glm::cross(d, t.e2);
                const float det = glm::dot(t.e1, p);
                if (std::fabs(det) < 1e-12f) continue;
                const float invDet = 1.0f / det;
                const vec3 s = o - t.a;
                const float u = glm::dot(s, p) * invDet;
                if (u < 0.0f || u > 1.0f) continue;
                const vec3 q = glm::cross(s, t.e1);
                const float v = glm::dot(d, q) * invDet;
                if (v < 0.0f || u + v > 1.0f) continue;
                const float dist = glm::dot(t.e2, q) * invDet;
                if (dist <= 0.0f || dist >= tmax) continue;
                // The side is judged by the stored normal and not by the sign of det, because bake
                // may have turned the normal against the winding.
                best = {ti, dist, glm::dot(t.n, d) < 0.0f};
                tmax = dist;
                if (any) return best;
            }
        }
        return best;
    }

    std::vector<Tri>& tris_;
    std::vector<int> order_;
    std::vector<Node> nodes_;
};

// One flat face of a surface, placed in the atlas.
struct Chart {
    int surface = 0;
    vec3 n, u, v;
    float offset = 0.0f;  // the plane: dot(n, p) = offset
    vec2 lo, hi;          // the face's extent along u and v, metres
    std::vector<int> tris;
    int w = 0, h = 0;  // texels, without the border
    int x = 0, y = 0;  // the texel rectangle's corner in the atlas, with the border
    vec3 albedo;
    float weight = 1.0f;  // of the texel density
};

// A small shift-and-xor generator. The state must not be zero, since it would then stay zero;
// callers set the lowest bit for that. The top 24 bits fit a float exactly, so next gives 0 up to
// but not including 1.
struct Rng {
    std::uint32_t s;
    float next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return float(s >> 8) * (1.0f / 16777216.0f);
    }
};

// Builds two unit axes at right angles to n and to each other. The helper axis changes when n is
// nearly vertical, as the cross product would otherwise shrink towards zero. For a floor, n = (0,
// 1, 0), u comes out as +Z and v as +X.
void basis(const vec3& n, vec3& u, vec3& v) {
    const vec3 a = std::fabs(n.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
    u = glm::normalize(glm::cross(a, n));
    v = glm::cross(n, u);
}

// Picks a point evenly on the unit disc and lifts it onto the hemisphere, which favours directions
// near n in proportion to their cosine. The plain mean of the gathered light is therefore already
// weighted by facing.
vec3 cosineDir(const vec3& n, Rng& r) {
    vec3 u, v;
    basis(n, u, v);
    const float a = 2.0f * kPi * r.next(), s = std::sqrt(r.next());
    return glm::normalize(u * (std::cos(a) * s) + v * (std::sin(a) * s) +
                          n * std::sqrt(std::max(0.0f, 1.0f - s * s)));
}

// The light that reaches `p` from lamp `l`, before the surface's own facing.
vec3 lampAt(const ViewLight& l, const vec3& p, vec3& toLight, float& dist) {
    if (l.type == dusk::LightType::Directional) {
        toLight = -l.direction;
        dist = kFar;
        return l.color;
    }
    // Brightness falls as the square of the share of the range that is left: 3 m from a lamp with
    // a range of 12 m, t is 0.75 and the factor 0.5625. At the range and beyond it is zero.
    const vec3 d = l.position - p;
    dist = glm::length(d);
    if (!(dist > 1e-4f) || dist >= l.range) return vec3(0.0f);
    toLight = d / dist;
    const float t = std::clamp(1.0f - dist / l.range, 0.0f, 1.0f);
    float cone = 1.0f;
    if (l.type == dusk::LightType::Spot) {
        const float c = glm::dot(-toLight, l.direction), cut = l.cosCutoff;
        // The cone fades in smoothly over the outer quarter between the cutoff cosine and 1. With
        // a cutoff of 0.8 full light starts at 0.85, and at 0.825 x is 0.5 and the factor 0.5.
        const float e = cut + (1.0f - cut) * 0.25f;
        const float x = std::clamp((c - cut) / std::max(e - cut, 1e-5f), 0.0f, 1.0f);
        cone = x * x * (3.0f - 2.0f * x);
    }
    return l.color * (t * t * cone);
}

// Runs fn once for each number below count, in no fixed order, and returns when all are done.
// Threads draw the next number from one counter, so large and small charts even out. fn is shared
// between threads and must write only what belongs to its own number. A thread count below one
// becomes one.
template <class Fn>
void parallel(int count, int threads, Fn&& fn) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < std::max(1, threads); ++i)
        pool.emplace_back([&] {
            for (int k; (k = next.fetch_add(1)) < count;) fn(k);
        });
    for (auto& t : pool) t.join();
}

// Shelf packing, tallest first; false when the charts do not fit a side of `size`.
bool pack(std::vector<Chart>& charts, int border, int size, int& usedHeight) {
    std::vector<std::size_t> order(charts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Equal heights fall back on the index, so the same charts give the same layout each time.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return charts[a].h != charts[b].h ? charts[a].h > charts[b].h : a < b;
    });
    int x = 0, y = 0, shelf = 0;
    for (std::size_t i : order) {
        Chart& c = charts[i];
        const int w = c.w + 2 * border, h = c.h + 2 * border;
        if (w > size) return false;
        // A full row closes and the next begins below its tallest chart. In a side of 64, widths
        // of 30 and 30 fill 60, so a chart 20 wide starts a new shelf.
        if (x + w > size) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + h > size) return false;
        // Positions are written as the packing goes, so a failed call leaves some charts moved;
        // only the layout of the last successful call counts.
        c.x = x;
        c.y = y;
        x += w;
        shelf = std::max(shelf, h);
    }
    usedHeight = y + shelf;
    return true;
}

// Measures the signed distance from p to each edge's line and accepts p when all three agree in
// sign, whichever way the triangle winds. slack is in metres and lets points a little outside
// count as inside.
bool inside(const vec2& p, const vec2& a, const vec2& b, const vec2& c, float slack) {
    auto edge = [&](const vec2& p0, const vec2& p1) {
        const vec2 e = p1 - p0;
        const float len = std::max(glm::length(e), 1e-9f);
        return (e.x * (p.y - p0.y) - e.y * (p.x - p0.x)) / len;
    };
    const float s0 = edge(a, b), s1 = edge(b, c), s2 = edge(c, a);
    return (s0 >= -slack && s1 >= -slack && s2 >= -slack) ||
           (s0 <= slack && s1 <= slack && s2 <= slack);
}

}  // namespace

// Surfaces must carry a mesh and a renderer, as both are dereferenced unchecked. With nothing to
// light, or when the charts cannot be made to fit, it returns early with error set and no atlas or
// probes filled in.
Result bake(const LightScene& scene, const Settings& st) {
    Result out;
    // Triangles of every still surface; the flat ones' faces become charts.
    std::vector<Tri> tris;
    std::vector<Chart> charts;
    // Holds -1 for a vertex that no usable triangle touches.
    std::vector<std::vector<int>> vertexChart;  // per lightmapped surface, per vertex
    // bounds takes in every triangle kept, detail leaves out the wide floors; the first limits the
    // probe grid, the second decides where texels and probes go.
    Box bounds, detail;
    std::vector<Box> surfaceBoxes;
    for (std::size_t si = 0; si < scene.surfaces.size(); ++si) {
        const dusk::StaticSurface& s = scene.surfaces[si];
        const dusk::Mesh& m = *s.mesh;
        // A white material bounces 0.6 of the light that falls on it.
        const vec3 albedo = vec3(s.renderer->material.color) * 0.6f;
        std::vector<vec3> world(m.vertices.size());
        for (std::size_t i = 0; i < world.size(); ++i)
            world[i] = vec3(s.model * glm::vec4(m.vertices[i].position, 1.0f));
        // Counts lightmapped surfaces only, so it can differ from si, which numbers all surfaces
        // and is what Tri::surface holds for the fittings.
        const int surface = int(vertexChart.size());
        if (s.lightmapped) vertexChart.emplace_back(m.vertices.size(), -1);
        const std::size_t firstChart = charts.size();
        Box surfaceBox;
        float area = 0.0f;
        bool flat = true;
        for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            const std::uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
            // Triangles with indices out of range are passed over, as are those without area
            // below: they have no usable normal.
            if (i0 >= world.size() || i1 >= world.size() || i2 >= world.size()) continue;
            const vec3 a = world[i0], b = world[i1], c = world[i2];
            vec3 n = glm::cross(b - a, c - a);
            // The cross product's length is twice the triangle's area, hence the half where area
            // is summed.
            const float len = glm::length(n);
            if (!(len > 1e-9f)) continue;
            n /= len;
            // Meshes wind counter-clockwise from outside in their own handedness; the
            // vertices' normals say which side is out whatever the object's scale.
            const vec3 vn = glm::mat3(glm::transpose(glm::inverse(glm::mat3(s.model)))) *
                            (m.vertices[i0].normal + m.vertices[i1].normal + m.vertices[i2].normal);
            // Only the normal turns; the edges keep the mesh's winding, which walk accepts either
            // way round.
            if (glm::dot(vn, n) < 0.0f) n = -n;
            Tri tri{a, b - a, c - a, n, -1, albedo, int(si)};
            bounds.add(a);
            bounds.add(b);
            bounds.add(c);
            if (s.lightmapped) {
                const float off = glm::dot(n, a);
                // The search begins at this surface's first chart, so coplanar faces of two
                // surfaces never share one. Within a surface, triangles join when their normals
                // nearly agree and their planes lie within a millimetre.
                std::size_t ci = firstChart;
                for (; ci < charts.size(); ++ci)
                    if (glm::dot(charts[ci].n, n) > 0.999f &&
                        std::fabs(charts[ci].offset - off) < 1e-3f)
                        break;
                if (ci == charts.size()) {
                    Chart ch;
                    ch.surface = surface;
                    ch.n = n;
                    ch.offset = off;
                    basis(n, ch.u, ch.v);
                    ch.lo = vec2(std::numeric_limits<float>::max());
                    ch.hi = -ch.lo;
                    ch.albedo = albedo;
                    charts.push_back(ch);
                }
                Chart& ch = charts[ci];
                // Grows the face's extent by the three corners. A vertex remembers one chart, that
                // of the last triangle to use it, so faces at an angle need vertices of their own.
                for (std::uint32_t k : {i0, i1, i2}) {
                    const vec2 q(glm::dot(world[k], ch.u), glm::dot(world[k], ch.v));
                    ch.lo = glm::min(ch.lo, q);
                    ch.hi = glm::max(ch.hi, q);
                    vertexChart[std::size_t(surface)][k] = int(ci);
                }
                // The number this triangle will get when it is pushed below; nothing may be added
                // to tris in between.
                ch.tris.push_back(int(tris.size()));
                tri.chart = int(ci);
            }
            surfaceBox.add(a);
            surfaceBox.add(b);
            surfaceBox.add(c);
            area += 0.5f * len;
            // Stays true only while the triangles all face up. A level floor of 30 by 30 m, 900
            // square metres, is thus kept out of detail, while one of 10 by 10 m still counts.
            flat = flat && n.y > 0.99f;
            tris.push_back(tri);
        }
        // A wide floor is not where things happen; what stands on it is.
        if (!(flat && area > 400.0f)) detail.add(surfaceBox);
        // One box for each surface, even an empty one, so that the index matches si when the
        // fittings are looked up.
        surfaceBoxes.push_back(surfaceBox);
    }
    if (charts.empty()) {
        out.error = "no flat still surfaces to light";
        return out;
    }

    // Where things happen (the level's props and walls, its lamps' reach) gets the texels;
    // floor far out round it, lit by the moon alone, a quarter as many each way.
    Box focus = detail;
    for (const ViewLight& l : scene.lights)
        if (l.type != dusk::LightType::Directional) {
            focus.add(l.position - vec3(l.range));
            focus.add(l.position + vec3(l.range));
        }
    for (Chart& c : charts) {
        Box box;
        for (int ti : c.tris) {
            const Tri& t = tris[std::size_t(ti)];
            box.add(t.a);
            box.add(t.a + t.e1);
            box.add(t.a + t.e2);
        }
        // Compares the ground plan only; height plays no part.
        const bool near = box.lo.x <= focus.hi.x && box.hi.x >= focus.lo.x &&
                          box.lo.z <= focus.hi.z && box.hi.z >= focus.lo.z;
        c.weight = near ? 1.0f : 0.25f;
    }

    // The densest texels that fit.
    float density = st.texelsPerMetre;
    int usedHeight = 0;
    // Each failed packing lowers the density by a tenth and sizes the charts anew. After 61
    // reductions, at about 0.0016 of the density asked for, it gives up.
    for (int attempt = 0;; ++attempt) {
        for (Chart& c : charts) {
            const vec2 ext = c.hi - c.lo;
            // The extra texel puts one on both ends: 10 m at 4 texels a metre makes 41 texels,
            // 0.25 m apart. At least two are needed, because texelWorld divides by w - 1, and no
            // chart may take more than a quarter of the atlas side.
            c.w = std::clamp(int(std::ceil(ext.x * density * c.weight)) + 1, 2, st.maxAtlas / 4);
            c.h = std::clamp(int(std::ceil(ext.y * density * c.weight)) + 1, 2, st.maxAtlas / 4);
        }
        if (pack(charts, st.border, st.maxAtlas, usedHeight)) break;
        if (attempt > 60) {
            out.error = "the surfaces do not fit a light map of " + std::to_string(st.maxAtlas);
            return out;
        }
        density *= 0.9f;
    }
    // The narrowest atlas that holds them, then only as tall as they need.
    int W = 64;
    while (W < st.maxAtlas && !pack(charts, st.border, W, usedHeight)) W *= 2;
    // Packs once more at the final width, since the loop can end at the largest width without
    // having tried it, leaving positions from a narrower attempt.
    pack(charts, st.border, W, usedHeight);
    int H = 16;
    while (H < usedHeight) H *= 2;
    // The density of charts with full weight; distant charts and those held by the size limit have
    // fewer texels.
    out.texelsPerMetre = density;
    out.charts = int(charts.size());

    const Tree tree(tris);
    const std::vector<ViewLight>& lights = scene.lights;
    // A lamp sits in its fitting (the top of its post): the fitting does not shadow it.
    std::vector<std::vector<int>> fittings(lights.size());
    // A surface counts as a lamp's fitting when the lamp lies in its box, give or take 5 cm: a
    // post reaching up to 4 m holds a lamp at 4.03 m. Rays to that lamp pass the whole surface,
    // not just the part near it.
    for (std::size_t li = 0; li < lights.size(); ++li) {
        if (lights[li].type == dusk::LightType::Directional) continue;
        for (std::size_t si = 0; si < surfaceBoxes.size(); ++si) {
            const Box& b = surfaceBoxes[si];
            const vec3 p = lights[li].position;
            if (glm::all(glm::greaterThanEqual(p, b.lo - vec3(0.05f))) &&
                glm::all(glm::lessThanEqual(p, b.hi + vec3(0.05f))))
                fittings[li].push_back(int(si));
        }
    }
    // Sums the lamps that reach a point, each times the cosine at which it strikes. The ray is
    // cast last, as it costs far more than the tests before it.
    auto direct = [&](const vec3& p, const vec3& n) {
        vec3 sum(0.0f);
        for (std::size_t li = 0; li < lights.size(); ++li) {
            const ViewLight& l = lights[li];
            vec3 to;
            float dist;
            const vec3 c = lampAt(l, p, to, dist);
            const float facing = glm::dot(n, to);
            if (facing <= 0.0f || c.x + c.y + c.z <= 0.0f) continue;
            // The ray ends kLampClear short of the lamp, so for one 3 m away it searches 2.7 m.
            // Nearer than 0.3 m the length is negative and nothing can block it.
            if (tree.blocked(p + n * kLift, to, dist - kLampClear, &fittings[li])) continue;
            sum += c * facing;
        }
        return sum;
    };

    // Texel centres of each chart, in the atlas; coverage says which lie on the face.
    std::vector<vec3> directMap(std::size_t(W) * std::size_t(H), vec3(0.0f));
    // Kept apart from the direct map, because the bounce reads the direct light of other charts
    // while threads are writing here.
    std::vector<vec3> finalMap(directMap.size(), vec3(0.0f));
    // Bytes, not vector<bool>, whose packed bits would make threads writing neighbouring texels
    // collide.
    std::vector<std::uint8_t> covered(directMap.size(), 0);
    // The first and last texel centres lie exactly on the face's edges. The point is rebuilt from
    // the plane's offset and the two axes, which works because n, u and v are unit length and at
    // right angles.
    auto texelWorld = [&](const Chart& c, int i, int j) {
        const float s = c.lo.x + (c.hi.x - c.lo.x) * (float(i) / float(c.w - 1));
        const float t = c.lo.y + (c.hi.y - c.lo.y) * (float(j) / float(c.h - 1));
        return c.n * c.offset + c.u * s + c.v * t;
    };
    // The inverse of texelWorld, rounded to the nearest texel. Clamping sends a hit that rounding
    // error put past the edge to the edge texel; the lower bound avoids a division by zero on a
    // face without width.
    auto chartTexel = [&](const Chart& c, const vec3& p) {
        const float s = (glm::dot(p, c.u) - c.lo.x) / std::max(c.hi.x - c.lo.x, 1e-6f);
        const float t = (glm::dot(p, c.v) - c.lo.y) / std::max(c.hi.y - c.lo.y, 1e-6f);
        const int i = std::clamp(int(std::lround(s * float(c.w - 1))), 0, c.w - 1);
        const int j = std::clamp(int(std::lround(t * float(c.h - 1))), 0, c.h - 1);
        return std::size_t(c.y + st.border + j) * std::size_t(W) + std::size_t(c.x + st.border + i);
    };
    parallel(int(charts.size()), st.threads, [&](int ci) {
        const Chart& c = charts[std::size_t(ci)];
        // Three quarters of the wider texel spacing, 0.1875 m for texels 0.25 m apart. Texels just
        // past a slanting edge are thereby lit directly instead of waiting for the fill.
        const float slack = 0.75f * std::max((c.hi.x - c.lo.x) / float(c.w - 1),
                                             (c.hi.y - c.lo.y) / float(c.h - 1));
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                const vec3 p = texelWorld(c, i, j);
                const vec2 q(glm::dot(p, c.u), glm::dot(p, c.v));
                bool on = false;
                for (int ti : c.tris) {
                    const Tri& t = tris[std::size_t(ti)];
                    auto proj = [&](const vec3& w) {
                        return vec2(glm::dot(w, c.u), glm::dot(w, c.v));
                    };
                    if (inside(q, proj(t.a), proj(t.a + t.e1), proj(t.a + t.e2), slack)) {
                        on = true;
                        break;
                    }
                }
                if (!on) continue;
                const std::size_t at = std::size_t(c.y + st.border + j) * std::size_t(W) +
                                       std::size_t(c.x + st.border + i);
                covered[at] = 1;
                directMap[at] = direct(p, c.n);
            }
    });
    // The bounce: what the sky and the lit surfaces round a texel give it.
    const vec3 sky = scene.ambient;
    // Looks up to 60 m along a ray and must not run before the direct map is complete. A miss
    // gives the sky, a back gives black and sets `back`, and a surface without a chart reflects
    // sky alone. A charted one reflects its direct light plus half the sky. Lamps themselves are
    // never hit, so their light is not counted twice.
    auto gatherLight = [&](const vec3& p, const vec3& d, bool& back) {
        const Hit h = tree.nearest(p, d, 60.0f);
        back = false;
        if (h.tri < 0) return sky;
        const Tri& t = tris[std::size_t(h.tri)];
        if (!h.front) {
            back = true;
            return vec3(0.0f);
        }
        if (t.chart < 0) return sky * t.albedo;
        return (directMap[chartTexel(charts[std::size_t(t.chart)], p + d * h.t)] + sky * 0.5f) *
               t.albedo;
    };
    parallel(int(charts.size()), st.threads, [&](int ci) {
        const Chart& c = charts[std::size_t(ci)];
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i) {
                const std::size_t at = std::size_t(c.y + st.border + j) * std::size_t(W) +
                                       std::size_t(c.x + st.border + i);
                if (!covered[at]) continue;
                // Seeding by the texel's place in the atlas gives the same rays whichever thread
                // takes the chart; the low bit keeps the state from being zero.
                Rng r{std::uint32_t(at * 2654435761u) | 1u};
                const vec3 p = texelWorld(c, i, j) + c.n * kLift;
                vec3 sum(0.0f);
                for (int k = 0; k < st.bounceRays; ++k) {
                    bool back;
                    sum += gatherLight(p, cosineDir(c.n, r), back);
                }
                finalMap[at] = directMap[at] + sum / float(std::max(st.bounceRays, 1));
            }
    });
    // Texels off the faces take their covered neighbours' mean, ring by ring, so that the
    // filter at a chart's edge reads the edge's light and never a neighbour's.
    for (int pass = 0; pass < st.border + 2; ++pass) {
        // Marks go into a copy, so texels filled in this pass do not feed others until the next
        // and each pass advances one ring. The colours can be written in place, as only marked
        // texels are read.
        std::vector<std::uint8_t> next = covered;
        for (const Chart& c : charts)
            for (int y = c.y; y < c.y + c.h + 2 * st.border; ++y)
                for (int x = c.x; x < c.x + c.w + 2 * st.border; ++x) {
                    const std::size_t at = std::size_t(y) * std::size_t(W) + std::size_t(x);
                    if (covered[at]) continue;
                    vec3 sum(0.0f);
                    int n = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx) {
                            const int xx = x + dx, yy = y + dy;
                            // Neighbours outside the chart's own rectangle are ignored; they hold
                            // another chart's light.
                            if (xx < c.x || yy < c.y || xx >= c.x + c.w + 2 * st.border ||
                                yy >= c.y + c.h + 2 * st.border)
                                continue;
                            const std::size_t k =
                                std::size_t(yy) * std::size_t(W) + std::size_t(xx);
                            if (covered[k]) {
                                sum += finalMap[k];
                                ++n;
                            }
                        }
                    if (n > 0) {
                        finalMap[at] = sum / float(n);
                        next[at] = 1;
                    }
                }
        covered.swap(next);
    }
    out.rgba.assign(std::size_t(W) * std::size_t(H) * 4, 0);
    for (std::size_t i = 0; i < std::size_t(W) * std::size_t(H); ++i) {
        const vec3 c = glm::max(finalMap[i], vec3(0.0f));
        // RGBM: alpha carries the brightest channel as a share of kLightmapRange. The floor of
        // 1/255 keeps the division below from being by zero in black texels; light above the range
        // is cut off.
        const float m =
            std::clamp(std::max({c.x, c.y, c.z}) / dusk::kLightmapRange, 1.0f / 255.0f, 1.0f);
        // Rounded up so that no channel has to exceed 255. A brightest channel at half the range
        // gives 127.5, so alpha is 128 and the channel 254, which decodes to almost exactly half.
        const float a = std::ceil(m * 255.0f) / 255.0f;
        for (int k = 0; k < 3; ++k)
            out.rgba[i * 4 + std::size_t(k)] = std::uint8_t(
                std::clamp(std::lround(c[k] / (a * dusk::kLightmapRange) * 255.0f), 0L, 255L));
        out.rgba[i * 4 + 3] = std::uint8_t(std::lround(a * 255.0f));
    }

    // Second UVs: the vertices on texel centres of their chart's first and last rows.
    dusk::BakedLighting& b = out.baked;
    b.atlasWidth = W;
    b.atlasHeight = H;
    int surface = 0;
    for (const dusk::StaticSurface& s : scene.surfaces) {
        // Skips the same surfaces as the gathering loop, so `surface` runs in step with
        // vertexChart and uv2 has one entry for each lightmapped surface, in scene order.
        if (!s.lightmapped) continue;
        std::vector<vec2> uv(s.mesh->vertices.size(), vec2(0.0f));
        for (std::size_t k = 0; k < uv.size(); ++k) {
            const int ci = vertexChart[std::size_t(surface)][k];
            // A vertex outside every chart keeps the UV (0, 0).
            if (ci < 0) continue;
            const Chart& c = charts[std::size_t(ci)];
            const vec3 p = vec3(s.model * glm::vec4(s.mesh->vertices[k].position, 1.0f));
            const float fs = (glm::dot(p, c.u) - c.lo.x) / std::max(c.hi.x - c.lo.x, 1e-6f);
            const float ft = (glm::dot(p, c.v) - c.lo.y) / std::max(c.hi.y - c.lo.y, 1e-6f);
            // Follows texelWorld's spacing and has to change with it. For a chart at x = 0 with a
            // border of 2 in an atlas 256 wide, the low edge falls at 2.5 / 256, the centre of the
            // first texel inside the border.
            uv[k] = {(float(c.x + st.border) + 0.5f + fs * float(c.w - 1)) / float(W),
                     (float(c.y + st.border) + 0.5f + ft * float(c.h - 1)) / float(H)};
        }
        b.uv2.push_back(std::move(uv));
        ++surface;
    }

    // Probes over where things happen: the level's props and walls and its lamps' reach,
    // not the whole of a floor that runs out to the horizon.
    Box area = detail;
    for (const ViewLight& l : lights)
        if (l.type != dusk::LightType::Directional) {
            area.add(l.position - vec3(l.range * 0.5f));
            area.add(l.position + vec3(l.range * 0.5f));
        }
    // Without props or lamps the box is still empty, and the whole scene takes its place.
    if (area.lo.x > area.hi.x) area = bounds;
    // Adds a 4 m margin but stays within the scene, apart from up to 6 m above it; the next line
    // limits the height to 16 m.
    area.lo = glm::max(area.lo - vec3(4.0f), bounds.lo);
    area.hi = glm::min(area.hi + vec3(4.0f), bounds.hi + vec3(0, 6.0f, 0));
    area.hi.y = std::min(area.hi.y, area.lo.y + 16.0f);
    dusk::ProbeGrid& g = b.probes;
    const vec3 ext = glm::max(area.hi - area.lo, vec3(1.0f));
    // At least two probes each way, as the cell size divides by size - 1. When the upper limit
    // cuts the count, the cells stretch to span the area: 16 m of height asks for 9 layers, gets
    // 8, and they stand about 2.29 m apart.
    g.size = glm::clamp(glm::ivec3(glm::ceil(ext / vec3(st.probeCell, 2.0f, st.probeCell))) + 1,
                        glm::ivec3(2), glm::ivec3(96, 8, 96));
    g.cell = ext / glm::vec3(g.size - 1);
    g.origin = area.lo;
    // Raises the lowest layer, which could otherwise lie in the plane of the floor.
    g.origin.y += 0.2f;
    const std::size_t cells = std::size_t(g.size.x) * std::size_t(g.size.y) * std::size_t(g.size.z);
    // Six colours a cell, in the order of axes; colour i is the light arriving from direction
    // axes[i].
    g.colors.assign(cells * 6, vec3(0.0f));
    std::vector<std::uint8_t> valid(cells, 0);
    static const vec3 axes[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                 {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    parallel(g.size.y * g.size.z, st.threads, [&](int row) {
        // A job is one line of cells along x. With 10 cells along z, row 23 means y = 2 and z = 3.
        const int y = row / g.size.z, z = row % g.size.z;
        for (int x = 0; x < g.size.x; ++x) {
            const std::size_t cell = g.index(x, y, z);
            const vec3 p = g.origin + vec3(x, y, z) * g.cell;
            Rng r{std::uint32_t(cell * 2246822519u) | 1u};
            vec3 sum[6] = {};
            float weight[6] = {};
            int backs = 0;
            for (int k = 0; k < st.probeRays; ++k) {
                // An even height between -1 and 1 and an even angle round it spread the directions
                // uniformly over the sphere.
                const float zc = 1.0f - 2.0f * r.next(), a = 2.0f * kPi * r.next();
                const float rad = std::sqrt(std::max(0.0f, 1.0f - zc * zc));
                const vec3 d(rad * std::cos(a), zc, rad * std::sin(a));
                bool back;
                const vec3 c = gatherLight(p, d, back);
                backs += back;
                for (int i = 0; i < 6; ++i) {
                    // Each ray counts towards the axes it leans to, by its cosine; dividing by the
                    // summed weights later makes each colour a weighted mean.
                    const float w = std::max(0.0f, glm::dot(d, axes[i]));
                    sum[i] += c * w;
                    weight[i] += w;
                }
            }
            // A probe is taken to be inside a solid once a quarter of its rays see backs: of 16
            // rays, 3 still pass and 4 do not.
            valid[cell] = backs * 4 < st.probeRays;
            for (int i = 0; i < 6; ++i)
                g.colors[cell * 6 + std::size_t(i)] = sum[i] / std::max(weight[i], 1e-6f);
            // The rays above bring only light from surfaces and sky, so the lamps are added here.
            // A lamp at 45 degrees between two axes gives each about 0.71 of its light.
            for (std::size_t li = 0; li < lights.size(); ++li) {
                vec3 to;
                float dist;
                const vec3 c = lampAt(lights[li], p, to, dist);
                if (c.x + c.y + c.z <= 0.0f ||
                    tree.blocked(p, to, dist - kLampClear, &fittings[li]))
                    continue;
                for (int i = 0; i < 6; ++i)
                    g.colors[cell * 6 + std::size_t(i)] +=
                        c * std::max(0.0f, glm::dot(to, axes[i]));
            }
        }
    });
    // Probes inside walls see only the walls' backs: they take their valid neighbours' light.
    for (int pass = 0; pass < 4; ++pass) {
        // As with the texels, a copy holds the new marks, so light moves one cell inwards a pass,
        // four at most. Probes deeper than that keep the colours they gathered.
        std::vector<std::uint8_t> next = valid;
        for (int y = 0; y < g.size.y; ++y)
            for (int z = 0; z < g.size.z; ++z)
                for (int x = 0; x < g.size.x; ++x) {
                    const std::size_t cell = g.index(x, y, z);
                    if (valid[cell]) continue;
                    vec3 sum[6] = {};
                    int n = 0;
                    for (const glm::ivec3 o :
                         {glm::ivec3(1, 0, 0), glm::ivec3(-1, 0, 0), glm::ivec3(0, 1, 0),
                          glm::ivec3(0, -1, 0), glm::ivec3(0, 0, 1), glm::ivec3(0, 0, -1)}) {
                        const glm::ivec3 q = glm::ivec3(x, y, z) + o;
                        if (glm::any(glm::lessThan(q, glm::ivec3(0))) ||
                            glm::any(glm::greaterThanEqual(q, g.size)))
                            continue;
                        const std::size_t k = g.index(q.x, q.y, q.z);
                        if (!valid[k]) continue;
                        for (int i = 0; i < 6; ++i) sum[i] += g.colors[k * 6 + std::size_t(i)];
                        ++n;
                    }
                    if (n == 0) continue;
                    for (int i = 0; i < 6; ++i)
                        g.colors[cell * 6 + std::size_t(i)] = sum[i] / float(n);
                    next[cell] = 1;
                }
        valid.swap(next);
    }
    return out;
}

}  // namespace lightbake
