// Built-in shapes, the OBJ reader, and the mesh and texture asset loaders.
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <glm/geometric.hpp>
#include <map>
#include <mutex>
#include <unordered_map>

namespace dusk {

namespace {

constexpr float kPi = 3.14159265358979f;

// `u` and `v` are half edges, so a side is twice as long as its vector. The winding follows u x v,
// not `n`; where the two disagree, orientOutward turns the triangles later.
void addQuad(Mesh& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, glm::vec3 n) {
    // Taken before the corners go in, so further quads can be appended to the same mesh and still
    // index their own four vertices.
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back({centre - u - v, n, {0, 0}});
    m.vertices.push_back({centre + u - v, n, {1, 0}});
    m.vertices.push_back({centre + u + v, n, {1, 1}});
    m.vertices.push_back({centre - u + v, n, {0, 1}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

// Generators write positions and normals; this turns every triangle so that its winding
// agrees with its vertices' normals, which keeps the generators free of sign puzzles.
void orientOutward(Mesh& m) {
    // Stopping at t + 2 keeps an empty list or a leftover one or two indices from being read as a
    // triangle.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        auto& a = m.vertices[m.indices[t]];
        auto& b = m.vertices[m.indices[t + 1]];
        auto& c = m.vertices[m.indices[t + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // The three normals are summed so that a curved surface is judged by its average
        // direction. Swapping two corners reverses the winding and leaves the vertices as they
        // are.
        if (glm::dot(face, a.normal + b.normal + c.normal) < 0.0f)
            std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

// A cube of side 1 with 24 vertices: corners are not shared between faces, since each face needs
// its own flat normal.
Mesh makeBox() {
    Mesh m;
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a) {
        for (float s : {1.0f, -1.0f}) {
            glm::vec3 n = axes[a] * s;
            glm::vec3 u = axes[(a + 1) % 3] * 0.5f;
            // `n` is a unit vector at right angles to `u`, so `v` also has length 0.5. For +x this
            // gives u = (0, 0.5, 0) and v = (0, 0, 0.5), and u x v points along `n` for both signs
            // of `s`.
            glm::vec3 v = glm::cross(n, u);
            addQuad(m, n * 0.5f, u, v, n);
        }
    }
    return m;
}

// A flat grid facing +y, centred on the origin. `cells` must be above 0, as it divides the
// coordinates; size 10 with 10 cells gives 121 vertices one unit apart, from -5 to 5.
Mesh makePlane(float size, int cells) {
    Mesh m;
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x) {
            float fx = float(x) / cells, fz = float(z) / cells;
            m.vertices.push_back(
                {{(fx - 0.5f) * size, 0, (fz - 0.5f) * size}, {0, 1, 0}, {fx, fz}});
        }
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // A row holds cells + 1 vertices, so the one below `a` is that many further on. With
            // 10 cells, x = 3 and z = 2 give a = 25, b = 26, c = 36, d = 37.
            std::uint32_t a = z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            for (auto i : {a, c, b, b, c, d}) m.indices.push_back(i);
        }
    return m;
}

Mesh makeQuad() {
    Mesh m;
    // Here u x v is +z while the normal is -z, so this shape relies on orientOutward to turn both
    // its triangles.
    addQuad(m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, -1});
    return m;
}

// A sphere of radius 0.5; with `stretch` the upper half moves up and the lower half down by
// it, and the equator ring is doubled to join them: a capsule.
Mesh makeRoundBody(int slices, int stacks, float stretch) {
    Mesh m;
    const float r = 0.5f;
    // This ring is the equator when `stacks` is even: with 16 it is ring 8, at an angle of exactly
    // half of kPi.
    const int mid = stacks / 2;
    // Writes one ring of slices + 1 vertices, from the top pole at i = 0 downwards. The last
    // vertex repeats the first one's place but has u = 1 instead of 0, so the texture does not run
    // backwards across the seam. The shift moves positions and leaves normals alone.
    auto ring = [&](int i, float shift) {
        float theta = kPi * float(i) / stacks;
        float y = std::cos(theta), around = std::sin(theta);
        for (int j = 0; j <= slices; ++j) {
            float phi = 2.0f * kPi * float(j) / slices;
            glm::vec3 n{around * std::cos(phi), y, around * std::sin(phi)};
            m.vertices.push_back(
                {n * r + glm::vec3(0, shift, 0), n, {float(j) / slices, 1.0f - float(i) / stacks}});
        }
    };
    int rows = 0;
    for (int i = 0; i <= stacks; ++i) {
        ring(i, i <= mid ? stretch : -stretch);
        ++rows;
        // The second equator ring sits 2 * stretch lower with the same level normals, and the band
        // between the two becomes the straight side. With a stretch of 0.5 the capsule reaches
        // from y = -1 to 1.
        if (stretch > 0.0f && i == mid) {
            ring(i, -stretch);
            ++rows;
        }
    }
    // Counts rows written, not stacks: 16 stacks make 17 rows for the sphere and 18 for the
    // capsule, and the extra row must be joined too.
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j < slices; ++j) {
            std::uint32_t a = i * (slices + 1) + j, b = a + 1, c = a + slices + 1, d = c + 1;
            for (auto k : {a, b, c, b, d, c}) m.indices.push_back(k);
        }
    return m;
}

Mesh makeCylinder(int slices) {
    Mesh m;
    // `h` is half the height: the body runs from y = -1 to 1, as tall as the built-in capsule.
    const float r = 0.5f, h = 1.0f;
    for (int j = 0; j <= slices; ++j) {
        float phi = 2.0f * kPi * float(j) / slices;
        glm::vec3 n{std::cos(phi), 0, std::sin(phi)};
        m.vertices.push_back({n * r + glm::vec3(0, h, 0), n, {float(j) / slices, 1}});
        m.vertices.push_back({n * r - glm::vec3(0, h, 0), n, {float(j) / slices, 0}});
    }
    for (int j = 0; j < slices; ++j) {
        // Top and bottom vertices alternate, so column j starts at 2 * j. These triangles face
        // inwards as written and are turned by orientOutward.
        std::uint32_t a = 2 * j, b = a + 1, c = a + 2, d = a + 3;
        for (auto k : {a, b, c, b, d, c}) m.indices.push_back(k);
    }
    // The caps get vertices of their own, because the rim needs a vertical normal here and a level
    // one on the side. Both fans use one corner order, so the top one is left for orientOutward to
    // turn.
    for (float s : {1.0f, -1.0f}) {
        auto centre = static_cast<std::uint32_t>(m.vertices.size());
        glm::vec3 n{0, s, 0};
        m.vertices.push_back({{0, s * h, 0}, n, {0.5f, 0.5f}});
        for (int j = 0; j <= slices; ++j) {
            float phi = 2.0f * kPi * float(j) / slices;
            float cx = std::cos(phi), cz = std::sin(phi);
            m.vertices.push_back(
                {{cx * r, s * h, cz * r}, n, {0.5f + cx * 0.5f, 0.5f + cz * 0.5f}});
        }
        for (int j = 0; j < slices; ++j)
            for (auto k : {centre, centre + 1 + j, centre + 2 + j}) m.indices.push_back(k);
    }
    return m;
}

// Drops the zero-area triangles the generators make at the poles.
void dropDegenerate(Mesh& m) {
    std::vector<std::uint32_t> kept;
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        auto& a = m.vertices[m.indices[t]].position;
        auto& b = m.vertices[m.indices[t + 1]].position;
        auto& c = m.vertices[m.indices[t + 2]].position;
        // The cross product's length is twice the triangle's area. Vertices that lose their
        // triangles stay in the mesh, so the indices kept need no renumbering.
        if (glm::length(glm::cross(b - a, c - a)) > 1e-9f)
            kept.insert(kept.end(), m.indices.begin() + long(t), m.indices.begin() + long(t) + 3);
    }
    m.indices = std::move(kept);
}

// The last step for a built-in shape. Generators may leave winding, bounds and name undone, since
// they are settled here.
std::shared_ptr<Mesh> finish(Mesh m, const char* name) {
    dropDegenerate(m);
    orientOutward(m);
    m.computeBounds();
    m.name = name;
    return std::make_shared<Mesh>(std::move(m));
}

// The words of one line, split at blanks, read in place: a model's load is mostly this
// loop, and a stream and a string a word cost it several times over.
struct Words {
    // A view into the caller's text, as are the words handed out, so that text must outlive them.
    std::string_view rest;
    bool next(std::string_view& word) {
        // Counting '\r' as a blank lets files with CRLF line ends parse like the others.
        const std::size_t start = rest.find_first_not_of(" \t\r\f\v");
        if (start == std::string_view::npos) return false;
        rest.remove_prefix(start);
        // A word that runs to the end of the line finds no blank; the minimum turns that npos into
        // the remaining length.
        const std::size_t end = std::min(rest.find_first_of(" \t\r\f\v"), rest.size());
        word = rest.substr(0, end);
        rest.remove_prefix(end);
        return true;
    }
};

// Finite numbers only, a word each (a leading '+' allowed); words after them are ignored.
bool parseFloats(Words& in, float* out, int count) {
    for (int i = 0; i < count; ++i) {
        std::string_view word;
        if (!in.next(word)) return false;
        // from_chars does not take a leading '+'. A lone "+" is left in place and then fails as a
        // number.
        if (word.size() > 1 && word[0] == '+') word.remove_prefix(1);
        auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out[i]);
        // The end check refuses a word such as "1.5x", of which from_chars would read just the
        // front. It also accepts "inf" and "nan", hence the finite test. On failure `out` may
        // already hold the earlier numbers.
        if (ec != std::errc() || end != word.data() + word.size() || !std::isfinite(out[i]))
            return false;
    }
    return true;
}

// Hashes a corner's three indices, each with its own multiplier so that the same numbers in
// another order usually land elsewhere. The cast through 32 bits gives the -1 of an absent index a
// defined, unextended value.
struct CornerHash {
    std::size_t operator()(const std::array<int, 3>& k) const {
        return std::size_t(std::uint32_t(k[0])) * 0x9E3779B1u ^
               std::size_t(std::uint32_t(k[1])) * 0x85EBCA77u ^
               std::size_t(std::uint32_t(k[2])) * 0xC2B2AE3Du;
    }
};

}  // namespace

// Must be called again after vertices change, as nothing here tracks them. An empty mesh gets a
// zero box at the origin.
void Mesh::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    // Starts from a real vertex: starting from zero would stretch the box to the origin for a mesh
    // lying away from it.
    boundsMin = boundsMax = vertices.front().position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

// These names repeat the ones tested in builtinMesh; a new shape has to be added in both places.
const std::vector<std::string>& builtinMeshNames() {
    static const std::vector<std::string> names{"box",    "plane",   "quad",
                                                "sphere", "capsule", "cylinder"};
    return names;
}

// Builds a shape on its first request and hands out that same mesh afterwards. An unknown name
// gives nullptr and is not remembered.
std::shared_ptr<const Mesh> builtinMesh(std::string_view name) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Mesh>, std::less<>> made;
    // Held while the shape is built as well, so two threads asking at once can not both make it.
    std::lock_guard guard(lock);
    if (auto it = made.find(name); it != made.end()) return it->second;
    std::shared_ptr<Mesh> m;
    if (name == "box")
        m = finish(makeBox(), "box");
    else if (name == "plane")
        m = finish(makePlane(10.0f, 10), "plane");
    else if (name == "quad")
        m = finish(makeQuad(), "quad");
    else if (name == "sphere")
        m = finish(makeRoundBody(24, 16, 0.0f), "sphere");
    else if (name == "capsule")
        m = finish(makeRoundBody(24, 16, 0.5f), "capsule");
    else if (name == "cylinder")
        m = finish(makeCylinder(24), "cylinder");
    else
        return nullptr;
    made.emplace(std::string(name), m);
    return m;
}

// Fills `mesh` from OBJ text, sharing a vertex between corners that name the same position, uv and
// normal. On failure it returns false with `error` set, and `mesh` may be left partly filled.
bool parseObj(std::string_view text, Mesh& mesh, std::string& error) {
    std::vector<glm::vec3> positions, normals;
    std::vector<glm::vec2> uvs;
    // A cube with 8 positions and 6 normals, one a face, thus ends up with 24 vertices.
    std::unordered_map<std::array<int, 3>, std::uint32_t, CornerHash> made;  // (v, vt, vn)
    bool missingNormals = false;
    mesh.vertices.clear();
    mesh.indices.clear();

    // Turns an OBJ index into a zero-based one, with -1 for absent and -2 for out of range. With 5
    // elements read so far, 1 gives 0, 5 gives 4, -1 gives 4, -5 gives 0, and 6 or -6 gives -2.
    auto resolve = [](int i, std::size_t count) -> int {
        if (i > 0) return i - 1 < int(count) ? i - 1 : -2;
        if (i < 0) return int(count) + i >= 0 ? int(count) + i : -2;
        return -1;  // absent
    };

    std::vector<std::uint32_t> corners;
    std::size_t pos = 0;
    int lineNo = 0;
    // The <= lets the empty line after a final newline, or an empty text, take one pass; the
    // checks against text.size() then end the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        Words in{line};
        std::string_view word;
        if (!in.next(word)) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(lineNo) + ": " + what;
            return false;
        };
        // Lines that begin with a word not tested below, such as o, g, s or usemtl, are passed
        // over without an error.
        if (word == "v") {
            float p[3];
            if (!parseFloats(in, p, 3)) return fail("a vertex needs three numbers");
            positions.push_back({p[0], p[1], p[2]});
        } else if (word == "vt") {
            float t[2];
            if (!parseFloats(in, t, 2)) return fail("a texture coordinate needs two numbers");
            uvs.push_back({t[0], t[1]});
        } else if (word == "vn") {
            float n[3];
            if (!parseFloats(in, n, 3)) return fail("a normal needs three numbers");
            // A normal of no length (or none a float can scale) points nowhere: the faces'
            // own is computed for it instead.
            glm::vec3 unit = glm::normalize(glm::vec3(n[0], n[1], n[2]));
            // Normalizing a zero vector gives NaN. The zero put in its place marks the normal as
            // not given, and it is still stored so that later normals keep their numbers.
            if (!std::isfinite(unit.x) || !std::isfinite(unit.y) || !std::isfinite(unit.z))
                unit = glm::vec3(0.0f);
            normals.push_back(unit);
        } else if (word == "f") {
            corners.clear();
            std::string_view item;
            while (in.next(item)) {
                int idx[3] = {0, 0, 0};
                std::size_t start = 0;
                // Splits v/vt/vn at the slashes. "3" stops after the first part, and "3//2" leaves
                // the middle index at 0, which resolve reads as absent.
                for (int k = 0; k < 3 && start <= item.size(); ++k) {
                    std::size_t slash = item.find('/', start);
                    std::string_view part =
                        item.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                           : slash - start);
                    if (!part.empty()) {
                        auto [p, ec] =
                            std::from_chars(part.data(), part.data() + part.size(), idx[k]);
                        if (ec != std::errc() || p != part.data() + part.size())
                            return fail("bad face corner \"" + std::string(item) + "\"");
                        // OBJ counts from 1 (or back from -1); 0 names nothing.
                        if (idx[k] == 0)
                            return fail("face corner \"" + std::string(item) +
                                        "\" uses index 0; OBJ counts from 1");
                    }
                    if (slash == std::string_view::npos) break;
                    start = slash + 1;
                }
                std::array<int, 3> key{resolve(idx[0], positions.size()),
                                       resolve(idx[1], uvs.size()),
                                       resolve(idx[2], normals.size())};
                // The position is required, so an absent one fails as well; uv and normal fail
                // just when they are out of range. Counts are those read so far, so a face can not
                // name an element that comes later.
                if (key[0] < 0 || key[1] == -2 || key[2] == -2)
                    return fail("face corner \"" + std::string(item) +
                                "\" refers to a missing element");
                if (key[2] < 0 || normals[key[2]] == glm::vec3(0.0f)) missingNormals = true;
                // The size is read before the push below, so it is the index the new vertex is
                // about to get.
                auto [it, fresh] = made.try_emplace(key, std::uint32_t(mesh.vertices.size()));
                if (fresh) {
                    Vertex v;
                    v.position = positions[key[0]];
                    if (key[1] >= 0) v.uv = uvs[key[1]];
                    v.normal = key[2] >= 0 ? normals[key[2]] : glm::vec3(0.0f);
                    mesh.vertices.push_back(v);
                }
                corners.push_back(it->second);
            }
            if (corners.size() < 3) return fail("a face needs at least three corners");
            // A fan around the first corner, which suits convex faces: four corners give (0, 1, 2)
            // and (0, 2, 3). The file's own winding is kept.
            for (std::size_t k = 1; k + 1 < corners.size(); ++k)
                for (auto c : {corners[0], corners[k], corners[k + 1]}) mesh.indices.push_back(c);
        }
        if (end == text.size()) break;
    }
    if (mesh.indices.empty()) {
        error = "no faces";
        return false;
    }
    if (missingNormals) {
        // Noted before any face is added. Once the sums below begin, a missing normal is no longer
        // zero and could not be told from a given one.
        std::vector<bool> given(mesh.vertices.size());
        for (std::size_t i = 0; i < given.size(); ++i)
            given[i] = mesh.vertices[i].normal != glm::vec3(0.0f);
        for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
            auto& a = mesh.vertices[mesh.indices[t]];
            auto& b = mesh.vertices[mesh.indices[t + 1]];
            auto& c = mesh.vertices[mesh.indices[t + 2]];
            // Left unnormalized, so larger faces weigh more: crosses of (0, 2, 0) and (1, 0, 0)
            // average to about (0.45, 0.89, 0).
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            for (int k = 0; k < 3; ++k)
                if (!given[mesh.indices[t + k]]) mesh.vertices[mesh.indices[t + k]].normal += face;
        }
        for (std::size_t i = 0; i < given.size(); ++i) {
            auto& n = mesh.vertices[i].normal;
            // Faces that cancel out or have no area leave a zero sum, which can not be normalized;
            // up is used instead.
            if (!given[i]) n = glm::length(n) > 0.0f ? glm::normalize(n) : glm::vec3(0, 1, 0);
        }
    }
    mesh.computeBounds();
    return true;
}

std::shared_ptr<Asset> loadMesh(const std::filesystem::path& assetsRoot, const std::string& name,
                                std::string& error) {
    // A built-in name wins over a model file of the same name. The cast drops const from a mesh
    // shared by all who ask for that shape, so it must not be altered through the result.
    if (auto b = builtinMesh(name)) return std::const_pointer_cast<Mesh>(b);
    std::filesystem::path file;
    if (!assetFile(assetsRoot, "models", name, ".obj", file, error)) {
        error = "mesh \"" + name + "\": " + error;
        return nullptr;
    }
    // Binary mode keeps the bytes read in step with file_size on platforms that translate line
    // ends.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error =
            "mesh \"" + name + "\": no built-in shape of that name and no file " + file.string();
        return nullptr;
    }
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(file, ec);
    // Checked before the buffer is allocated, so an oversized file costs no memory. `ec` is tested
    // first because the size means nothing when the query failed.
    if (ec || bytes > kMaxModelBytes) {
        error = "mesh \"" + name + "\": " + file.string() +
                (ec ? " can not be read: " + ec.message()
                    : " is " + std::to_string(bytes >> 20) + " MiB; models are read up to " +
                          std::to_string(kMaxModelBytes >> 20) + " MiB");
        return nullptr;
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // If the file shrank after its size was taken, this cuts off the unread zero bytes, which
    // would otherwise be parsed as text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    auto mesh = std::make_shared<Mesh>();
    std::string why;
    if (!parseObj(text, *mesh, why)) {
        error = "mesh \"" + name + "\": " + file.string() + " " + why;
        return nullptr;
    }
    mesh->name = name;
    return mesh;
}

// Reads just the first 24 bytes, enough to check the type and size; the result holds the name and
// path, not pixels.
std::shared_ptr<Asset> loadTexture(const std::filesystem::path& assetsRoot, const std::string& name,
                                   std::string& error) {
    std::filesystem::path file;
    if (!assetFile(assetsRoot, "textures", name, ".png", file, error)) {
        error = "texture \"" + name + "\": " + error;
        return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "texture \"" + name + "\": no file " + file.string();
        return nullptr;
    }
    // The signature, then the header chunk with the size.
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // A file shorter than 24 bytes fails the read and is reported as not a PNG. The chunk type
    // sits at byte 12, after the 8-byte signature and the 4-byte chunk length.
    if (!in || !std::equal(head, head + 8, png) || std::memcmp(head + 12, "IHDR", 4) != 0) {
        error = "texture \"" + name + "\": " + file.string() + " is not a PNG file";
        return nullptr;
    }
    // PNG stores numbers high byte first: 00 00 04 00 is 1024. Widening to 32 unsigned bits before
    // the shift keeps a high byte of 128 or more out of an int's sign bit.
    auto be32 = [&](int at) {
        return std::uint32_t(head[at]) << 24 | std::uint32_t(head[at + 1]) << 16 |
               std::uint32_t(head[at + 2]) << 8 | std::uint32_t(head[at + 3]);
    };
    const std::uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > kMaxTextureSide || h > kMaxTextureSide) {
        error = "texture \"" + name + "\": " + file.string() + " is " + std::to_string(w) + "x" +
                std::to_string(h) + " pixels; a texture has 1.." + std::to_string(kMaxTextureSide) +
                " on each side";
        return nullptr;
    }
    auto t = std::make_shared<Texture>();
    t->name = name;
    // The renderer looks up its GL texture by this path.
    t->file = file;
    return t;
}

}  // namespace dusk
