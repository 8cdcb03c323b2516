// The navigation mesh on Recast (building) and Detour (queries, crowd).
#include "engine/ai/navmesh.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <glm/geometric.hpp>

#include "engine/core/random.h"

namespace dusk {
namespace {

// Turns triangles into a walkable polygon mesh with Recast, then answers path, line, random point
// and cover questions on it and steers a crowd over it with Detour. Both ways in, building from
// geometry and loading saved bytes, end in fromOwnedData, which sets up the mesh, the query
// object, the crowd and the filter that the other methods share. Questions first snap a world
// position to a polygon through nearestRef, where 0 means none was near. Agents are plain slot
// numbers, checked against a table of used slots before Detour sees them. The const methods also
// share the query's search memory, so one mesh serves one thread at a time.
constexpr int kMaxPathPolys = 512;
// Most grid cells a level's walkable surface is built from (a 66 by 86 yard at 0.3).
constexpr float kFineCells = 80000.0f;
// build() puts this bit on walkable polygons and the filter asks for it, so both must use the same
// value, and it must not be 0: a polygon that shares no bit with the filter is passed over.
constexpr unsigned short kWalkFlag = 1;
// Half sizes of a search box. nearestRef takes the height from here, 4 units up and down, and the
// width from its caller.
const float kExtents[3] = {2.0f, 4.0f, 2.0f};

// Recast's objects must go back through its own free functions. With these deleters each early
// return in build() releases whatever has been made so far.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

glm::vec3 toVec(const float* p) {
    return {p[0], p[1], p[2]};
}

// Detour's random point wants a plain function; the caller's source is lent for one call.
Random* gRandom = nullptr;
float randomFloat() {
    // Detour expects numbers from 0 up to but not including 1, so a source that can return 1 is
    // capped just below it.
    return gRandom ? std::min(gRandom->value(), 0.99999f) : 0.5f;
}

}  // namespace

// Shares no vertices: with 8 already there, the new triangle is 8, 9, 10. The winding matters, as
// only triangles whose normal points up can be marked walkable.
void NavGeometry::addTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c});
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

// The axes must be unit vectors in a right-handed set; a mirrored set would turn the faces inside
// out and the top would no longer count as floor.
void NavGeometry::addBox(const glm::vec3& centre, const glm::vec3 axes[3],
                         const glm::vec3& halfSize) {
    const int base = static_cast<int>(vertices.size());
    // The bits of i choose the corner: 5 is binary 101, so it lies at +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        const float sx = (i & 1) ? 1.0f : -1.0f;
        const float sy = (i & 2) ? 1.0f : -1.0f;
        const float sz = (i & 4) ? 1.0f : -1.0f;
        vertices.push_back(centre + axes[0] * (sx * halfSize.x) + axes[1] * (sy * halfSize.y) +
                           axes[2] * (sz * halfSize.z));
    }
    // Counter-clockwise seen from outside, so Recast finds the top faces walkable.
    static const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                    {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Each four-sided face is split along one diagonal: the top face 2, 6, 7, 3 becomes 2, 6, 7
    // and 2, 7, 3. A box adds 12 triangles.
    for (const auto& f : faces) {
        triangles.insert(triangles.end(), {base + f[0], base + f[1], base + f[2]});
        triangles.insert(triangles.end(), {base + f[0], base + f[2], base + f[3]});
    }
}

// Owns the Detour objects. The pointers stay null until fromOwnedData sets them, and the free
// functions accept null, so a half-made mesh can be dropped at any step.
struct NavMesh::Impl {
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtCrowd* crowd = nullptr;
    dtQueryFilter filter;
    // Which crowd slots hold one of our agents. Detour hands out a slot's data whether or not it
    // is active, so the agent methods ask here first.
    std::vector<bool> used;
    int agents = 0;

    ~Impl() {
        // The crowd and the query point into the mesh, so the mesh goes last.
        dtFreeCrowd(crowd);
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(nav);
    }

    // Finds the polygon nearest to a point within `reach` to each side. `out` gets the point on
    // that polygon and may be read only when the result is not 0.
    dtPolyRef nearestRef(const glm::vec3& p, float reach, float* out) const {
        const float ext[3] = {reach, kExtents[1], reach};
        dtPolyRef ref = 0;
        const float pos[3] = {p.x, p.y, p.z};
        // Finding nothing is a success to Detour, with the reference left at 0; both outcomes
        // therefore come back as 0.
        if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, out))) return 0;
        return ref;
    }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr can delete Impl only where its full type is known.
NavMesh::~NavMesh() = default;

// Runs Recast from triangles to height field, regions, contours and polygons, then packs the
// result for Detour. Each stage needs the one before it, and the first failure ends the build with
// its reason in `error`, when given.
std::unique_ptr<NavMesh> NavMesh::build(const NavGeometry& geometry, const NavAgentSize& agent,
                                        std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<NavMesh> {
        if (error) *error = what;
        return nullptr;
    };
    const auto started = std::chrono::steady_clock::now();
    const int nv = static_cast<int>(geometry.vertices.size());
    const int nt = static_cast<int>(geometry.triangles.size() / 3);
    if (nv == 0 || nt == 0) return fail("no level geometry");
    // The cell sizes are divisors below. The negated form refuses NaN as well.
    if (!(agent.radius > 0 && agent.height > 0 && agent.cellSize > 0 && agent.cellHeight > 0))
        return fail("agent sizes must be above 0");
    // Recast reads plain floats, so this relies on glm::vec3 being three floats with no gap
    // between them.
    const float* verts = &geometry.vertices[0].x;
    const int* tris = geometry.triangles.data();

    rcConfig cfg{};
    cfg.cs = agent.cellSize;
    cfg.ch = agent.cellHeight;
    rcCalcBounds(verts, nv, cfg.bmin, cfg.bmax);
    // A large open level gets a coarser grid, so that building at load stays near 50 ms:
    // the walkable surface of a wide valley needs less detail than a yard of crates.
    const float area = (cfg.bmax[0] - cfg.bmin[0]) * (cfg.bmax[2] - cfg.bmin[2]);
    // A level of 240 by 240 at cell size 0.3 is 57600 against a limit of 7200, so the cell grows
    // to sqrt(0.72), about 0.85, and the grid comes back to about 80000 cells. The values below
    // that divide by cs must come after this.
    if (area > kFineCells * cfg.cs * cfg.cs) cfg.cs = std::sqrt(area / kFineCells);
    cfg.walkableSlopeAngle = agent.maxSlope;
    // Cell counts round against the walker: height and radius up, climb down. Height 1.8 at cell
    // height 0.25 is 7.2 and becomes 8; climb 0.45 is 1.8 and becomes 1. Rounding the other way
    // would admit gaps too low or steps too high.
    cfg.walkableHeight = static_cast<int>(std::ceil(agent.height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(agent.climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(agent.radius / cfg.cs));
    // Recast wants this in cells: 12 units at cell size 0.5 are 24.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Counted in cells, so the area grows with the cell: 64 cells are 16 square units at cell size
    // 0.5. Isolated surfaces smaller than this, such as the top of a small crate, are left out of
    // the mesh.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // The most that Detour's polygons can hold; a larger value makes the packing below fail.
    cfg.maxVertsPerPoly = 6;
    // The levels are flat floors, ramps and box tops: a coarse height sampling is exact
    // enough. (This Recast crashes without any sampling.)
    cfg.detailSampleDist = cfg.cs * 16.0f;
    cfg.detailSampleMaxError = cfg.ch;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // With about 80000 cells at most, only a long strip can pass 4096 on one side, being under 20
    // cells across. A level with no width or depth, such as a lone upright wall, gives 0 and stops
    // here too.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4096 || cfg.height > 4096)
        return fail("level too large for the navigation grid");

    rcContext ctx(false);
    std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
    if (!hf ||
        !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("out of memory for the height field");
    // Area 0 means not walkable. Triangles too steep to walk keep it but are still rasterised, so
    // walls and cliffs block the way.
    std::vector<unsigned char> areas(static_cast<std::size_t>(nt), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nv, tris, nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nv, tris, areas.data(), nt, *hf, cfg.walkableClimb))
        return fail("could not rasterise the level");
    // The order matters: this filter makes low obstacles within the climb height walkable, and run
    // after the ledge filter it could bring back spans that one had ruled out.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
        return fail("could not build the compact height field");
    // The compact field holds all that the later stages need, so this memory is returned before
    // they ask for more.
    hf.reset();
    // Shrinking by the walker's radius comes before the regions are made, so that a path for a
    // walker's centre keeps its body clear of walls. It is also why findCover sees borders a
    // little way off the obstacle.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("could not build the walkable regions");
    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        return fail("could not build the contours");
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        return fail("could not build the polygons");
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    // Samples heights from the compact field, which therefore has to live until here.
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh))
        return fail("could not build the detail mesh");
    if (pmesh->npolys == 0) return fail("no walkable surface");
    // Recast leaves the flags to its caller; without this loop the filter would refuse every
    // polygon.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // These three are in world units, unlike the cell counts given to Recast above.
    params.walkableHeight = agent.height;
    params.walkableRadius = agent.radius;
    params.walkableClimb = agent.climb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // A tree of bounds, so that a nearest-polygon search need not look at each polygon in turn.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) return fail("could not pack the mesh");
    // The packed data changes hands here and is released by fromOwnedData if that fails.
    std::unique_ptr<NavMesh> mesh = fromOwnedData(data, size, agent, error);
    if (mesh)
        mesh->buildMs_ =
            std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
    return mesh;
}

std::unique_ptr<NavMesh> NavMesh::fromData(const std::vector<unsigned char>& bytes,
                                           const NavAgentSize& agent, std::string* error) {
    // Detour reads the header in place; anything shorter than one is refused before.
    if (bytes.size() < sizeof(dtMeshHeader) || bytes.size() > (1u << 30)) {
        if (error) *error = "the mesh data is too short";
        return nullptr;
    }
    const auto* header = reinterpret_cast<const dtMeshHeader*>(bytes.data());
    if (header->magic != DT_NAVMESH_MAGIC || header->version != DT_NAVMESH_VERSION) {
        if (error) *error = "the mesh data is not of this Detour version";
        return nullptr;
    }
    // Detour will release this block with its own free function, so it has to come from Detour's
    // allocator and cannot be the caller's vector.
    auto* data = static_cast<unsigned char*>(dtAlloc(int(bytes.size()), DT_ALLOC_PERM));
    if (!data) {
        if (error) *error = "out of memory for the mesh";
        return nullptr;
    }
    std::copy(bytes.begin(), bytes.end(), data);
    return fromOwnedData(data, int(bytes.size()), agent, error);
}

// Copies out the first tile that holds data. build() and fromData() each make a mesh of one tile,
// so that is the whole mesh, in the form fromData() takes.
std::vector<unsigned char> NavMesh::data() const {
    const dtNavMesh* nav = impl_->nav;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* t = nav->getTile(i);
        if (t && t->header && t->data)
            return std::vector<unsigned char>(t->data, t->data + t->dataSize);
    }
    return {};
}

// Takes over `data` whether it succeeds or fails; the caller must not free it or use it again.
std::unique_ptr<NavMesh> NavMesh::fromOwnedData(unsigned char* data, int size,
                                                const NavAgentSize& agent, std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<NavMesh> {
        if (error) *error = what;
        return nullptr;
    };
    std::unique_ptr<NavMesh> mesh(new NavMesh());
    Impl& m = *mesh->impl_;
    m.nav = dtAllocNavMesh();
    if (!m.nav || dtStatusFailed(m.nav->init(data, size, DT_TILE_FREE_DATA))) {
        // A failed init has not taken the block, so it is freed here. After a successful one the
        // mesh frees it, and the later failures need only drop `mesh`.
        dtFree(data);
        return fail("could not load the mesh");
    }
    m.query = dtAllocNavMeshQuery();
    // 4096 is the most search nodes for one path; a search that runs out of them gives a partial
    // path.
    if (!m.query || dtStatusFailed(m.query->init(m.nav, 4096))) return fail("no query memory");
    m.crowd = dtAllocCrowd();
    // The largest agent radius the crowd must allow for: 0.4 gives 0.6, above the radius that
    // addAgent uses.
    if (!m.crowd || !m.crowd->init(kMaxAgents, agent.radius * 1.5f, m.nav))
        return fail("no crowd memory");
    // Soldiers weave round each other with Detour's cheaper avoidance: a handful of walkers
    // on open ground need no finer sampling, and the crowd is most of the navigation cost.
    dtObstacleAvoidanceParams avoid = *m.crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    // Five directions on two rings plus the centre make 11 velocities to try per agent, in a
    // single pass.
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 1;
    m.crowd->setObstacleAvoidanceParams(0, &avoid);
    m.filter.setIncludeFlags(kWalkFlag);
    m.used.assign(kMaxAgents, false);
    mesh->agent_ = agent;
    return mesh;
}

int NavMesh::polygonCount() const {
    const dtNavMesh* nav = impl_->nav;
    int n = 0;
    for (int i = 0; i < nav->getMaxTiles(); ++i) {
        const dtMeshTile* t = nav->getTile(i);
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

std::optional<glm::vec3> NavMesh::nearest(const glm::vec3& p, float reach) const {
    float out[3];
    if (!impl_->nearestRef(p, reach, out)) return std::nullopt;
    return toVec(out);
}

// Snaps both ends to the mesh, finds the chain of polygons between them, then pulls a line tight
// through it. The result starts at the snapped start, not at `from`, and is empty when there is no
// path. Its last corner can lie short of `to`.
std::vector<glm::vec3> NavMesh::findPath(const glm::vec3& from, const glm::vec3& to) const {
    std::vector<glm::vec3> corners;
    float start[3], end[3];
    // Only the goal has a wider second search: a start more than 2 units to the side of the mesh
    // gives no path.
    const dtPolyRef a = impl_->nearestRef(from, 2.0f, start);
    if (!a) return corners;
    dtPolyRef b = impl_->nearestRef(to, 2.0f, end);
    if (!b) {
        // The goal is off the mesh: walk as near to it as the mesh allows.
        b = impl_->nearestRef(to, 50.0f, end);
        if (!b) return corners;
    }
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (dtStatusFailed(impl_->query->findPath(a, b, start, end, &impl_->filter, polys, &count,
                                              kMaxPathPolys)) ||
        count == 0)
        return corners;
    // A partial path ends inside its last polygon: go to the point there nearest the goal.
    if (polys[count - 1] != b)
        impl_->query->closestPointOnPoly(polys[count - 1], end, end, nullptr);
    float straight[kMaxPathPolys * 3];
    int corner = 0;
    impl_->query->findStraightPath(start, end, polys, count, straight, nullptr, nullptr, &corner,
                                   kMaxPathPolys);
    corners.reserve(static_cast<std::size_t>(corner));
    for (int i = 0; i < corner; ++i) corners.push_back(toVec(&straight[i * 3]));
    return corners;
}

// -1 means no path, while 0 means both ends snap to one point. Corners (0,0,0), (3,0,0), (3,0,4)
// give 3 + 4 = 7. For a partial path this is the length to where it stops, so a positive result
// does not prove that `to` can be reached.
float NavMesh::pathLength(const glm::vec3& from, const glm::vec3& to) const {
    const auto corners = findPath(from, to);
    if (corners.empty()) return -1.0f;
    float length = 0.0f;
    for (std::size_t i = 1; i < corners.size(); ++i)
        length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

// Follows a straight line over the mesh from the snapped start, in plan, with the heights of the
// line ignored.
bool NavMesh::walkableLine(const glm::vec3& from, const glm::vec3& to) const {
    float start[3];
    const dtPolyRef a = impl_->nearestRef(from, 1.0f, start);
    if (!a) return false;
    const float end[3] = {to.x, to.y, to.z};
    float t = 0.0f;
    float normal[3];
    dtPolyRef polys[64];
    int count = 0;
    if (dtStatusFailed(
            impl_->query->raycast(a, start, end, &impl_->filter, &t, normal, polys, &count, 64)))
        return false;
    // Detour leaves a huge value in t when the ray reaches its end, and otherwise the fraction, 0
    // to 1, at which it met a border.
    return t > 1.0f;
}

std::optional<glm::vec3> NavMesh::randomPoint(Random& random) const {
    gRandom = &random;
    dtPolyRef ref = 0;
    float p[3];
    const dtStatus s = impl_->query->findRandomPoint(&impl_->filter, randomFloat, &ref, p);
    // Cleared at once, as the caller's source may not outlive this call.
    gRandom = nullptr;
    if (dtStatusFailed(s) || !ref) return std::nullopt;
    return toVec(p);
}

// Walks the outer edges of the mesh and places candidates along each. `blocked` is given a point
// and the direction away from the mesh, and decides whether something there is tall enough to hide
// behind.
std::vector<CoverSpot> NavMesh::findCover(
    float spacing, const std::function<bool(const glm::vec3&, const glm::vec3&)>& blocked) const {
    std::vector<CoverSpot> spots;
    // Guards the division below against a spacing of 0 or less.
    spacing = std::max(spacing, 0.25f);
    const dtNavMesh* nav = impl_->nav;
    for (int ti = 0; ti < nav->getMaxTiles(); ++ti) {
        const dtMeshTile* tile = nav->getTile(ti);
        if (!tile || !tile->header) continue;
        for (int pi = 0; pi < tile->header->polyCount; ++pi) {
            const dtPoly& poly = tile->polys[pi];
            glm::vec3 centre(0.0f);
            for (int k = 0; k < poly.vertCount; ++k)
                centre += toVec(&tile->verts[poly.verts[k] * 3]);
            centre /= static_cast<float>(poly.vertCount);
            for (int k = 0; k < poly.vertCount; ++k) {
                if (poly.neis[k] != 0) continue;  // shared with a neighbour: not a border
                const glm::vec3 a = toVec(&tile->verts[poly.verts[k] * 3]);
                // The remainder joins the last vertex back to the first, closing the polygon.
                const glm::vec3 b = toVec(&tile->verts[poly.verts[(k + 1) % poly.vertCount] * 3]);
                glm::vec3 along = b - a;
                along.y = 0.0f;
                const float len = glm::length(along);
                // Too short to stand behind; this also keeps the division below away from 0.
                if (len < 0.3f) continue;
                along /= len;
                glm::vec3 out(along.z, 0.0f, -along.x);
                glm::vec3 mid = (a + b) * 0.5f;
                // The perpendicular can point either way, so it is turned away from the polygon's
                // centre. An edge along (1,0,0) gives (0,0,-1); if the centre lies at lower z than
                // the edge, the dot product is negative and it becomes (0,0,1).
                if (glm::dot(out, mid - centre) < 0.0f) out = -out;
                // Cuts the edge into equal pieces with a point in the middle of each: 4 units at
                // spacing 1.5 make 2 pieces, with points at 1 and 3. The minimum of 1 keeps short
                // edges.
                const int n = std::max(1, static_cast<int>(len / spacing));
                for (int i = 0; i < n; ++i) {
                    const glm::vec3 p =
                        a + along * (len * (static_cast<float>(i) + 0.5f) / static_cast<float>(n));
                    // The stored normal points back from the obstacle towards the walkable side.
                    if (blocked(p, out)) spots.push_back({p, -out});
                }
            }
        }
    }
    return spots;
}

// Returns the slot used by the other agent methods, or -1 when the position is off the mesh or the
// crowd is full. The agent starts at the snapped point, not exactly at `position`.
int NavMesh::addAgent(const glm::vec3& position, float maxSpeed) {
    float p[3];
    if (!impl_->nearestRef(position, 2.0f, p)) return -1;
    dtCrowdAgentParams ap{};
    ap.radius = agent_.radius;
    ap.height = agent_.height;
    ap.maxAcceleration = 20.0f;
    ap.maxSpeed = maxSpeed;
    // Ranges scale with the walker: a radius of 0.4 looks 4.8 units around for neighbours and 12
    // ahead to shorten its path.
    ap.collisionQueryRange = agent_.radius * 12.0f;
    ap.pathOptimizationRange = agent_.radius * 30.0f;
    ap.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                     DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    ap.obstacleAvoidanceType = 0;
    ap.separationWeight = 2.0f;
    const int idx = impl_->crowd->addAgent(p, &ap);
    if (idx >= 0) {
        impl_->used[static_cast<std::size_t>(idx)] = true;
        ++impl_->agents;
    }
    return idx;
}

void NavMesh::removeAgent(int agent) {
    // A second removal stops here, so the count cannot drop twice. A freed slot may go to the next
    // agent, so callers should forget the number.
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)]) return;
    impl_->crowd->removeAgent(agent);
    impl_->used[static_cast<std::size_t>(agent)] = false;
    --impl_->agents;
}

bool NavMesh::setTarget(int agent, const glm::vec3& target) {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)])
        return false;
    float p[3];
    dtPolyRef ref = impl_->nearestRef(target, 2.0f, p);
    // The same two steps as in findPath, so an agent and a path query choose their goal alike.
    if (!ref) ref = impl_->nearestRef(target, 50.0f, p);
    if (!ref) return false;
    // True means the request was taken; the crowd works out the route in its later updates.
    return impl_->crowd->requestMoveTarget(agent, ref, p);
}

void NavMesh::stopAgent(int agent) {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)]) return;
    impl_->crowd->resetMoveTarget(agent);
    // Without a target Detour still lets the agent coast; brake at once.
    if (dtCrowdAgent* ag = impl_->crowd->getEditableAgent(agent)) {
        dtVset(ag->dvel, 0, 0, 0);
        // agentVelocity reads this field, so it reports a standstill at once, before the next
        // update.
        dtVset(ag->vel, 0, 0, 0);
    }
}

void NavMesh::setAgentSpeed(int agent, float maxSpeed) {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)]) return;
    // Copies the present settings so that only the speed changes, and an unchanged speed skips the
    // update altogether.
    dtCrowdAgentParams ap = impl_->crowd->getAgent(agent)->params;
    if (ap.maxSpeed == maxSpeed) return;
    ap.maxSpeed = maxSpeed;
    impl_->crowd->updateAgentParameters(agent, &ap);
}

void NavMesh::placeAgent(int agent, const glm::vec3& position) {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)]) return;
    if (dtCrowdAgent* ag = impl_->crowd->getEditableAgent(agent)) {
        // The crowd moves the corridor along the surface to this point in its next update.
        ag->npos[0] = position.x;
        ag->npos[1] = position.y;
        ag->npos[2] = position.z;
    }
}

glm::vec3 NavMesh::agentVelocity(int agent) const {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)])
        return glm::vec3(0.0f);
    return toVec(impl_->crowd->getAgent(agent)->vel);
}

// An unused slot gives the origin, which is also a possible real position, so callers must know
// that their slot is valid.
glm::vec3 NavMesh::agentPosition(int agent) const {
    if (agent < 0 || agent >= kMaxAgents || !impl_->used[static_cast<std::size_t>(agent)])
        return glm::vec3(0.0f);
    return toVec(impl_->crowd->getAgent(agent)->npos);
}

int NavMesh::agentCount() const {
    return impl_->agents;
}

void NavMesh::updateCrowd(float dt) {
    // A step of 0 or less leaves the agents where they are.
    if (impl_->agents > 0 && dt > 0.0f) impl_->crowd->update(dt, nullptr);
}

}  // namespace dusk
