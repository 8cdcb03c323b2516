// Graphics: fill amounts, cross-fades on scaled time, sprites from PNG headers, layout.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/core/scene_file.h"
#include "engine/ui/ui.h"
#include "tests/support/runtime_fixture.h"

namespace dusk {
namespace {

namespace fs = std::filesystem;

// Checks what graphics compute from their settings: clamped fill, fades driven by frame time,
// rectangles inside a parent, and sprite sizes read from disk. The graphic tests step a runtime
// where time matters, while the sprite tests need just an asset database over a temporary folder.
// That folder is filled with tiny files from pngHeader(), some of them cut short or wrong on
// purpose.
class GraphicTest : public test::RuntimeTest {};

TEST_F(GraphicTest, FillAmountIsClampedHoweverItIsSet) {
    struct Case {
        float given, reads;
    };
    const Case cases[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.25f, 0.25f},
                          {1.0f, 1.0f},  {2.0f, 1.0f}, {NAN, 0.0f}};
    auto* image = rt->createObject("Bar")->addComponent<Image>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        image->setFillAmount(c.given);
        EXPECT_EQ(image->fillAmount(), c.reads);
        // As a scene file or save record would store it.
        auto errors = fromJson(nlohmann::ordered_json{{"fillAmount", c.given}}, *image);
        // JSON can't express a value that is not a number, so that case is run but its outcome is
        // left open.
        if (!std::isnan(c.given)) {
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(image->fillAmount(), c.reads);
        }
    }
}

TEST_F(GraphicTest, CrossFadeRunsOnScaledTimeAndHoldsAtTimeScaleZero) {
    auto* text = rt->createObject("Banner")->addComponent<Text>();
    auto* hud = rt->createObject("Hud")->addComponent<Image>();
    // A colour alpha other than 1 makes it visible whether the fade is kept apart from the colour.
    text->color.a = 0.5f;
    frames(1);  // both started

    rt->time().timeScale = 0.0f;
    text->crossFadeAlpha(0.0f, 1.0f);
    hud->crossFadeAlpha(0.0f, 1.0f, /*ignoreTimeScale=*/true);
    // Half a second of real time with the game's time stopped: the text stays at 1 while the image
    // is halfway through its fade.
    advance(0.5);
    EXPECT_FLOAT_EQ(text->fadeAlpha(), 1.0f);  // paused game: the fade waits
    EXPECT_TRUE(text->fading());
    EXPECT_NEAR(hud->fadeAlpha(), 0.5f, 1e-3f);  // real time goes on

    rt->time().timeScale = 1.0f;
    // The text's first quarter second of game time, so 1 - 0.25 = 0.75. Its opacity is then 0.5 *
    // 0.75 = 0.375.
    advance(0.25);
    EXPECT_NEAR(text->fadeAlpha(), 0.75f, 1e-3f);
    EXPECT_NEAR(text->opacity(), 0.375f, 1e-3f);  // colour alpha times fade
    EXPECT_EQ(text->color.a, 0.5f);               // the colour itself is left alone
    // This brings the text to a full second of game time, exactly the length of its fade.
    advance(0.75);
    EXPECT_EQ(text->fadeAlpha(), 0.0f);
    EXPECT_FALSE(text->fading());
    EXPECT_EQ(hud->fadeAlpha(), 0.0f);

    text->crossFadeAlpha(1.0f, 0.0f);  // no time: at once
    EXPECT_EQ(text->fadeAlpha(), 1.0f);
}

TEST_F(GraphicTest, LayoutPlacesTheRectInItsParent) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, position, sizeDelta;
        UiRect expect;
    };
    const UiRect parent{{0, 0}, {800, 600}};
    // The size is the parent's size times the anchor span plus sizeDelta: stretched, 800 - 20 =
    // 780. The pivot point lies at the anchor plus the position, so the centred box starts at 400
    // - 50 = 350. Y grows upwards: the corner box has its top at 600 - 10 = 590 and its lower edge
    // at 590 - 40 = 550.
    const Case cases[] = {
        {"centred box",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {{350, 275}, {100, 50}}},
        {"top-left corner, pivot at its corner",
         {0, 1},
         {0, 1},
         {0, 1},
         {10, -10},
         {200, 40},
         {{10, 550}, {200, 40}}},
        {"stretched with margins",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {{10, 10}, {780, 580}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectLayout l;
        l.anchorMin = c.anchorMin;
        l.anchorMax = c.anchorMax;
        l.pivot = c.pivot;
        l.anchoredPosition = c.position;
        l.sizeDelta = c.sizeDelta;
        UiRect r = l.rectIn(parent);
        EXPECT_EQ(r.min, c.expect.min);
        EXPECT_EQ(r.size, c.expect.size);
    }
}

// PNG files for the sprite loader: the header is all it reads.
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
    std::string s("\x89PNG\r\n\x1a\n", 8);
    // PNG stores numbers with the highest byte first, so 128 becomes 00 00 00 80 whatever the
    // machine's own byte order.
    auto be = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) s.push_back(char((v >> shift) & 0xff));
    };
    // The length of the header's data: 4 bytes of width, 4 of height and the 5 added below. The
    // chunk name and the CRC are not counted.
    be(13);
    s += "IHDR";
    be(w);
    be(h);
    // The explicit length keeps the zero bytes, which would otherwise end the string after two.
    s += std::string("\x08\x06\0\0\0", 5);
    be(0);  // CRC, not checked
    return s;
}

class SpriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        registerUiComponents();
        root = test::makeTempDir("duskline-sprites");
        put("allin/gun3.png", pngHeader(128, 64));
        // The number 10 next to 3 shows whether the listing sorts names as text or as numbers.
        put("allin/gun10.png", pngHeader(32, 32));
        put("allin/scopes/red.png", pngHeader(16, 8));
        put("allin/notes.txt", "not a picture");
        put("menu/logo.png", pngHeader(512, 256));
        put("broken/text.png", "hello, this is text and not a picture at all");
        // 14 bytes are the 8 byte signature, the 4 byte length and half of the chunk name. It
        // passes as a PNG but ends before the size.
        put("broken/short.png", pngHeader(4, 4).substr(0, 14));
        put("broken/empty.png", pngHeader(0, 4));
    }
    void TearDown() override { fs::remove_all(root); }
    void put(const std::string& rel, const std::string& bytes) {
        // Files go below textures/, while sprite names leave out both that folder and the .png
        // ending.
        fs::path p = root / "textures" / rel;
        fs::create_directories(p.parent_path());
        // Binary mode keeps the signature's line-end bytes unchanged on platforms that translate
        // them in text files.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST_F(SpriteTest, LoadsTheSizeFromTheHeader) {
    AssetDatabase db(root);
    std::string error;
    auto gun = db.load<Sprite>("allin/gun3", error);
    ASSERT_TRUE(gun) << error;
    EXPECT_EQ(gun->name, "allin/gun3");
    EXPECT_EQ(gun->width, 128);
    EXPECT_EQ(gun->height, 64);
    EXPECT_EQ(gun->file, root / "textures" / "allin" / "gun3.png");
}

TEST_F(SpriteTest, BadFilesAndNamesGiveErrorsNamingThem) {
    struct Case {
        const char* name;
        const char* fragment;
    };
    // The first four fail at different stages: opening, signature, header length and picture size.
    // The last two are turned down for their names, so a name can't lead out of the textures
    // folder.
    const Case cases[] = {
        {"allin/gun4", "can not open"},
        {"broken/text", "is not a PNG file"},
        {"broken/short", "damaged PNG file"},
        {"broken/empty", "size 0x4"},
        {"../secret", "bad name"},
        {"", "bad name"},
    };
    AssetDatabase db(root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(db.load<Sprite>(c.name, error));
        // The name is quoted in the message even when it is empty, as sprite "".
        EXPECT_NE(error.find(std::string("sprite \"") + c.name + "\""), std::string::npos) << error;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

TEST_F(SpriteTest, ListsTheSpritesUnderAFolderSorted) {
    AssetDatabase db(root);
    // Sorted as text, gun10 comes before gun3 because 1 is less than 3. Subfolders are included,
    // and notes.txt is left out because it is not a picture.
    EXPECT_EQ(db.list(Sprite::assetKind, "allin"),
              (std::vector<std::string>{"allin/gun10", "allin/gun3", "allin/scopes/red"}));
    EXPECT_EQ(db.list(Sprite::assetKind, "menu"), std::vector<std::string>{"menu/logo"});
    // A folder that is missing or not allowed gives an empty list, not an error.
    EXPECT_TRUE(db.list(Sprite::assetKind, "nothing-here").empty());
    EXPECT_TRUE(db.list(Sprite::assetKind, "..").empty());
    EXPECT_EQ(db.loadAll<Sprite>("allin").size(), 3u);
}

}  // namespace
}  // namespace dusk
