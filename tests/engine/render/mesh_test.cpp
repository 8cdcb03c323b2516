// Built-in shapes and the OBJ reader: sizes, winding that agrees with the normals, and the
// errors a broken file gets.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <fstream>
#include <glm/geometric.hpp>

#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

// Every triangle faces the way its vertex normals point: what culling relies on.
int misfacedTriangles(const Mesh& m) {
    int bad = 0;
    // Written as t + 2 < size because size - 2 would wrap round to a huge unsigned number for an
    // empty mesh. A trailing incomplete triple is skipped.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        auto& a = m.vertices[m.indices[t]];
        auto& b = m.vertices[m.indices[t + 1]];
        auto& c = m.vertices[m.indices[t + 2]];
        // Counter-clockwise corners give a vector towards the viewer: (0,0,0), (1,0,0), (0,1,0)
        // yield (0,0,1). Swapping the last two corners flips it to (0,0,-1).
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Only the sign matters, so neither vector is normalised. A triangle without area has a
        // zero cross product and counts as misfaced too, because the test is <= 0.
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++bad;
    }
    return bad;
}

TEST(BuiltinMesh, ShapesHaveTheirSizeAndFaceOutwards) {
    struct Case {
        const char* name;
        glm::vec3 min, max;
    } cases[] = {
        {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"plane", {-5, 0, -5}, {5, 0, 5}},
        {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
        {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = builtinMesh(c.name);
        ASSERT_TRUE(m);
        // Asking again for the same name while the first result is held must give the very same
        // object, not an equal copy.
        EXPECT_EQ(m.get(), builtinMesh(c.name).get());
        ASSERT_EQ(m->indices.size() % 3, 0u);
        EXPECT_GT(m->indices.size(), 0u);
        // This has to be an ASSERT and come before misfacedTriangles, which indexes the vertices
        // without checking the range.
        for (auto i : m->indices) ASSERT_LT(i, m->vertices.size());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->boundsMin[k], c.min[k], 1e-4f);
            EXPECT_NEAR(m->boundsMax[k], c.max[k], 1e-4f);
        }
        EXPECT_EQ(misfacedTriangles(*m), 0);
    }
    // An unknown name gives an empty result rather than some default shape.
    EXPECT_FALSE(builtinMesh("teapot"));
}

TEST(ObjReader, ReadsPolygonsTexturesAndRelativeIndices) {
    Mesh m;
    std::string error;
    // Negative indices count back from the newest vertex: with four read, -4, -3 and -2 are the
    // first, second and third. The empty place between the two slashes means the corner has a
    // normal but no texture coordinate.
    ASSERT_TRUE(
        parseObj("# a square and a triangle\n"
                 "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                 "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                 "vn 0 0 1\n"
                 "usemtl skin\n"
                 "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
                 "f -4//1 -3//1 -2//1\n",
                 m, error))
        << error;
    EXPECT_EQ(m.indices.size(), 9u);  // the square fanned into two, plus one
    // Index 2 is the last corner of the first fanned triangle, "3/3/1", so its uv is the third vt
    // line. A reader that flipped v would give (1, 0) here.
    EXPECT_EQ(m.vertices[m.indices[2]].uv, glm::vec2(1, 1));
    EXPECT_EQ(m.vertices[m.indices[0]].normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(m.boundsMax, glm::vec3(1, 1, 0));
}

TEST(ObjReader, TakesTabsWindowsLineEndsAndSignedNumbers) {
    Mesh m;
    std::string error;
    // The lines mix a tab, a leading plus, carriage returns, an exponent and a fourth vertex
    // number, the 1.0, which has no effect on the position.
    ASSERT_TRUE(parseObj("v\t+1 0 -0.5\r\nv 2 0 0 1.0\r\nv 1e0 2 0\r\nf 1 2\t3\r\n", m, error))
        << error;
    ASSERT_EQ(m.indices.size(), 3u);
    EXPECT_EQ(m.vertices[0].position, glm::vec3(1, 0, -0.5f));
    // Each axis finds its maximum on its own: x = 2 comes from the second vertex and y = 2 from
    // the third, so the corner (2, 2, 0) is not itself a vertex.
    EXPECT_EQ(m.boundsMax, glm::vec3(2, 2, 0));
}

TEST(ObjReader, ComputesMissingNormalsFromTheFaces) {
    Mesh m;
    std::string error;
    // The order 1 3 2 makes the normal point up: (0,0,1) x (1,0,0) = (0,1,0). With 1 2 3 it would
    // point down and y would be -1.
    ASSERT_TRUE(parseObj("v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 3 2\n", m, error)) << error;
    for (auto& v : m.vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-5f);
    // A given normal of no length points nowhere: it is computed like a missing one.
    ASSERT_TRUE(parseObj("v 0 0 0\nv 1 0 0\nv 0 0 1\nvn 0 0 0\nf 1//1 3//1 2//1\n", m, error))
        << error;
    for (auto& v : m.vertices) EXPECT_NEAR(v.normal.y, 1.0f, 1e-5f);
}

TEST(ObjReader, BrokenFilesNameTheLine) {
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"v 0 0\n", "line 1: a vertex needs three numbers"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "line 3: a face needs at least three corners"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 7\n", "line 4: face corner \"7\" refers to a missing"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 x\n", "line 4: bad face corner \"x\""},
        {"v 0 0 0\n", "no faces"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nf 1/0 2/1 3/1\n",
         "line 5: face corner \"1/0\" uses index 0; OBJ counts from 1"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/1 2/1 3/1\n", "line 4: face corner \"1/1\" refers"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 99999999999\n", "line 4: bad face corner"},
        {"v 0 0 nan\n", "line 1: a vertex needs three numbers"},
        {"v 0 0 0\nvn 0 1e99 0\n", "line 2: a normal needs three numbers"},
        {"v 0 0 0\nv 1 0 0\nvt 0 1x\n", "line 3: a texture coordinate needs two numbers"},
    };
    for (auto& c : cases) {
        // A fresh mesh and message for each case, so that no earlier error text can satisfy a
        // later check.
        Mesh m;
        std::string error;
        EXPECT_FALSE(parseObj(c.text, m, error)) << c.text;
        // Only a fragment is compared, which leaves the rest of the wording free to change. Corner
        // 7 is readable but has no vertex, while 99999999999 does not fit in 32 bits and is
        // reported as a bad corner instead of wrapping to some other index.
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

TEST(MeshAsset, LoadsBuiltinsAndFilesAndNamesWhatIsMissing) {
    auto root = test::makeTempDir("duskline-mesh");
    std::filesystem::create_directories(root / "models");
    std::ofstream(root / "models" / "crate.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The face names vertices that were not declared, so the failure comes from parsing and must
    // carry both the file name and the line. Each temporary stream closes at the end of its
    // statement, so the text is on disk before a load reads it.
    std::ofstream(root / "models" / "broken.obj") << "f 1 2 3\n";
    std::string error;
    EXPECT_TRUE(loadMesh(root, "sphere", error));
    auto crate = loadMesh(root, "crate", error);
    ASSERT_TRUE(crate) << error;
    EXPECT_EQ(crate->name, "crate");
    EXPECT_FALSE(loadMesh(root, "barrel", error));
    EXPECT_NE(error.find("barrel.obj"), std::string::npos) << error;
    EXPECT_FALSE(loadMesh(root, "broken", error));
    EXPECT_NE(error.find("broken.obj line 1"), std::string::npos) << error;

    std::filesystem::create_directories(root / "textures");
    std::ofstream(root / "textures" / "fake.png") << "not a picture";
    EXPECT_FALSE(loadTexture(root, "fake", error));
    EXPECT_NE(error.find("is not a PNG"), std::string::npos) << error;
    EXPECT_FALSE(loadTexture(root, "none", error));
    EXPECT_NE(error.find("none.png"), std::string::npos) << error;

    // Names that leave their folder, files too large to read, pictures of no size or of
    // more than a texture can hold: each refused with what is wrong.
    std::ofstream(root / "secret.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // Both secret files really exist one level above models and textures, so "../secret" would
    // reach them if the name were simply joined to the folder. The error must therefore come from
    // the name, not from a missing file.
    std::ofstream(root / "secret.png") << "\x89PNG\r\n\x1a\n";
    // Growing the file must wait until after the successful load of crate above. It ends one byte
    // past the limit, which the message still shows as 64 MiB. The later failure also shows that
    // loadMesh does not answer from the mesh still held in crate.
    std::filesystem::resize_file(root / "models" / "crate.obj", kMaxModelBytes + 1);
    // Writes just the PNG signature and the start of the header chunk up to width and height, with
    // no pixel data. That "fine" still loads shows that loadTexture judges the size without
    // decoding the picture.
    auto png = [&](const char* name, std::uint32_t w, std::uint32_t h) {
        std::ofstream out(root / "textures" / (std::string(name) + ".png"), std::ios::binary);
        // The length 8 is given explicitly because the literal begins with zero bytes; without it
        // the string would end before its first character.
        out << "\x89PNG\r\n\x1a\n" << std::string("\0\0\0\x0dIHDR", 8);
        // PNG stores numbers with the highest byte first: 100000 is 0x000186A0 and goes out as 00
        // 01 86 A0.
        for (std::uint32_t v : {w, h})
            for (int shift : {24, 16, 8, 0}) out.put(char((v >> shift) & 0xff));
    };
    png("empty", 0, 0);
    png("vast", 100000, 4);
    png("fine", 64, 64);
    struct Case {
        bool texture;
        const char* name;
        const char* fragment;
    } cases[] = {
        {false, "../secret", "mesh \"../secret\": bad name"},
        {true, "../secret", "texture \"../secret\": bad name"},
        {false, "crate", "crate.obj is 64 MiB; models are read up to 64 MiB"},
        {true, "empty", "is 0x0 pixels; a texture has 1..8192 on each side"},
        {true, "vast", "is 100000x4 pixels"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is shared by all the cases, so an old one is cleared before it could pass
        // for the new one.
        error.clear();
        EXPECT_FALSE(c.texture ? loadTexture(root, c.name, error) : loadMesh(root, c.name, error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
    EXPECT_TRUE(loadTexture(root, "fine", error)) << error;
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace dusk
