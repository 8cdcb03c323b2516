// The baked navigation file: "DUSKNAV1", then (all little-endian) the key (8 bytes), the mesh
// size and the number of cover spots (4 bytes each), the Detour data, six floats per cover
// spot (position, normal), and an FNV-1a checksum (8 bytes) of everything before it.
#include "engine/ai/baked_navmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/baked_bytes.h"
#include "engine/core/files.h"
#include "engine/core/fnv.h"

namespace dusk {
namespace {

// Stores a built navigation mesh and its cover spots on disk and reads them back, so that a level
// can skip the build. navBakeKey condenses the level geometry and walker size into one number,
// which goes both into the file's name and into its header. The writer puts the fields down in the
// order the reader takes them up, so a change to one needs the same change in the other. The
// reader checks length, magic, sizes and checksum in that order, and fills its result only once
// all of them hold.
constexpr char kMagic[8] = {'D', 'U', 'S', 'K', 'N', 'A', 'V', '1'};
constexpr std::size_t kHead = 8 + 8 + 4 + 4;
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(64) << 20;

using baked::get;
using baked::put;
using baked::quantised;

}  // namespace

std::uint64_t navBakeKey(const NavGeometry& g, const NavAgentSize& a) {
    Fnv1a64 f;
    // Raising this number changes each key, so files baked under the old one are no longer found
    // by name.
    f.add<std::int64_t>(1);  // the key's own format
    for (float v : {a.radius, a.height, a.climb, a.maxSlope, a.cellSize, a.cellHeight})
        f.add<std::int64_t>(quantised(v));
    // The counts go in ahead of the lists, so the border between vertices and indices is part of
    // the key. Order counts too: the same boxes gathered in another order give another key.
    f.add<std::int64_t>(std::int64_t(g.vertices.size()));
    for (const auto& v : g.vertices)
        for (int i = 0; i < 3; ++i) f.add<std::int64_t>(quantised(v[i]));
    f.add<std::int64_t>(std::int64_t(g.triangles.size()));
    for (int t : g.triangles) f.add<std::int64_t>(t);
    return f.value;
}

std::filesystem::path bakedNavMeshPath(const std::filesystem::path& assetsDir,
                                       const std::string& scene, std::uint64_t key) {
    char hex[17];
    // Padded to 16 lowercase digits, the form bakedNavMeshFiles looks for: scene "story" with key
    // 0x1f gives "story.000000000000001f.navmesh". The 17th char holds the terminator.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    return assetsDir / "navmesh" / (scene + "." + hex + ".navmesh");
}

std::vector<std::filesystem::path> bakedNavMeshFiles(const std::filesystem::path& assetsDir,
                                                     const std::string& scene) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    const std::string head = scene + ".", tail = ".navmesh";
    // A missing folder gives an empty list, and an error on the way ends the walk with what was
    // found so far.
    for (std::filesystem::directory_iterator it(assetsDir / "navmesh", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The exact length keeps other scenes out: for "story" a name must have 6 + 16 + 8 = 30
        // characters, so "story.two.KEY.navmesh" is passed over. It also makes the substr below
        // fit.
        if (name.size() != head.size() + 16 + tail.size() || name.rfind(head, 0) != 0 ||
            name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
            continue;
        const std::string key = name.substr(head.size(), 16);
        if (key.find_first_not_of("0123456789abcdef") == std::string::npos)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

BakedRead readBakedNavMesh(const std::filesystem::path& file, BakedNavMesh& out, std::string& why) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return BakedRead::Missing;
    std::string error;
    const std::optional<std::string> content = readFile(file, &error, kMaxFileBytes);
    if (!content) {
        why = error;
        return BakedRead::Damaged;
    }
    const std::string& in = *content;
    // The smallest file is 24 bytes of header plus 8 of checksum. Checking this first keeps the
    // header reads and the "size - 8" below inside the data.
    if (in.size() < kHead + 8 || std::memcmp(in.data(), kMagic, sizeof kMagic) != 0) {
        why = "it is not a baked navigation file";
        return BakedRead::Damaged;
    }
    const auto meshBytes = get<std::uint32_t>(in, 16);
    const auto spots = get<std::uint32_t>(in, 20);
    // Summed in 64 bits so large counts can not wrap. With 1000 mesh bytes and 2 spots it is 24 +
    // 1000 + 48 + 8 = 1080. Exact equality also bounds the resize of the cover list further down.
    const std::uint64_t expected =
        kHead + std::uint64_t(meshBytes) + std::uint64_t(spots) * 6 * sizeof(float) + 8;
    if (expected != in.size()) {
        why = "its length does not match its header (cut short?)";
        return BakedRead::Damaged;
    }
    Fnv1a64 f;
    f.bytes(in.data(), in.size() - 8);
    if (f.value != get<std::uint64_t>(in, in.size() - 8)) {
        why = "its checksum does not match";
        return BakedRead::Damaged;
    }
    // Nothing is written to `out` before this point, so a missing or damaged file leaves it as it
    // was.
    out.key = get<std::uint64_t>(in, 8);
    out.mesh.assign(in.begin() + std::ptrdiff_t(kHead),
                    in.begin() + std::ptrdiff_t(kHead + meshBytes));
    out.cover.resize(spots);
    std::size_t at = kHead + meshBytes;
    for (CoverSpot& c : out.cover) {
        for (int i = 0; i < 3; ++i, at += 4) c.position[i] = get<float>(in, at);
        for (int i = 0; i < 3; ++i, at += 4) c.normal[i] = get<float>(in, at);
    }
    return BakedRead::Ok;
}

std::string writeBakedNavMesh(const std::filesystem::path& file, const BakedNavMesh& b) {
    std::string out(kMagic, sizeof kMagic);
    put(out, b.key);
    put(out, std::uint32_t(b.mesh.size()));
    put(out, std::uint32_t(b.cover.size()));
    out.append(reinterpret_cast<const char*>(b.mesh.data()), b.mesh.size());
    for (const CoverSpot& c : b.cover) {
        for (int i = 0; i < 3; ++i) put(out, c.position[i]);
        for (int i = 0; i < 3; ++i) put(out, c.normal[i]);
    }
    // Hashed after the last spot and before the sum itself is appended, the same range the reader
    // hashes.
    Fnv1a64 f;
    f.bytes(out.data(), out.size());
    put(out, f.value);
    // This error code is not looked at; the result handed back is that of the file write.
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (auto error = writeFileAtomic(file, out)) return *error;
    return {};
}

}  // namespace dusk
