// Every shipped scene laid out at the screen sizes we ship for, each panel and notice as if
// shown: what a player reads or presses sits in the safe area, clear of the banner ad's
// corner, and the HUD clear of the on-screen controls; the armory's 3D stand stays beside
// its labels at every aspect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/render/render_components.h"
#include "engine/render/scene_view.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/slider.h"
#include "engine/ui_draw/ad_overlay.h"
#include "engine/ui_draw/canvas.h"
#include "engine/ui_draw/touch_controls.h"
#include "game/game.h"
#include "game/level/game_manager.h"
#include "tests/support/runtime_fixture.h"

namespace duskline {
namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1280, 720}, {1920, 1080}, {2340, 1080}};

// Half a pixel of slack for the float arithmetic of the layout.
constexpr float kSlack = 0.5f;

bool inside(const dusk::UiRect& r, const dusk::UiRect& area) {
    return r.min.x >= area.min.x - kSlack && r.min.y >= area.min.y - kSlack &&
           r.max().x <= area.max().x + kSlack && r.max().y <= area.max().y + kSlack;
}
bool overlaps(const dusk::UiRect& a, const dusk::UiRect& b) {
    return a.min.x < b.max().x - kSlack && b.min.x < a.max().x - kSlack &&
           a.min.y < b.max().y - kSlack && b.min.y < a.max().y - kSlack;
}

std::string pathOf(const dusk::GameObject* o) {
    std::string p = o->name;
    for (o = o->parent(); o; o = o->parent()) p = o->name + "/" + p;
    return p;
}
bool under(const dusk::GameObject* o, const std::string& name) {
    for (; o; o = o->parent())
        if (o->name == name) return true;
    return false;
}
bool underComponent(const dusk::GameObject* o, bool (*has)(const dusk::GameObject&)) {
    for (; o; o = o->parent())
        if (has(*o)) return true;
    return false;
}

// The player rig an object belongs to (the root of its HUD and its touch layer), if any.
const dusk::GameObject* rigOf(const dusk::GameObject* o) {
    for (; o; o = o->parent())
        if (o->find("HUD") && o->find("Touch")) return o;
    return nullptr;
}

// Something a player sees or presses (a bare container or a look pad is neither).
bool drawn(const dusk::GameObject& o) {
    if (auto* img = o.getComponent<dusk::Image>(); img && (img->color.a > 0.0f || img->sprite))
        return true;
    return o.getComponent<dusk::Text>() || o.getComponent<dusk::Button>() ||
           o.getComponent<dusk::Slider>() || o.getComponent<dusk::TouchStick>() ||
           o.getComponent<dusk::TouchButton>();
}
bool touchControl(const dusk::GameObject& o) {
    return o.getComponent<dusk::TouchStick>() || o.getComponent<dusk::TouchButton>();
}
// A backdrop or dimming layer: laid out on the whole screen on purpose.
bool backdrop(const dusk::GameObject& o) {
    auto* r = o.getComponent<dusk::RectLayout>();
    return r && r->area == dusk::LayoutArea::Screen;
}

class ScreenLayout : public ::testing::TestWithParam<std::string> {
  protected:
    void TearDown() override { GameManager::ResetForTests(); }
};

TEST_P(ScreenLayout, EverythingShownSitsInTheSafeAreaClearOfTheBannerAndTheControls) {
    registerComponents();
    const dusk::test::TempDir dir("duskline-layout");
    Options o;
    o.headless = true;
    o.platform = "phone";
    Session session(o, DUSKLINE_ASSETS_DIR, dir.path(), std::nullopt);
    ASSERT_EQ(session.start(GetParam()), 0);
    session.rt.runFrames(3);  // the player rig spawned, the ad overlay built

    std::ostringstream faults;
    int checked = 0;
    for (Size s : kSizes) {
        const auto layout = dusk::layoutCanvas(session.rt, s.width, s.height, true);
        const dusk::UiRect banner{layout.safeArea.min, dusk::kBannerSize * layout.scale};
        std::vector<const dusk::UiElement*> controls;
        for (const auto& e : layout.elements)
            if (touchControl(*e.object)) controls.push_back(&e);
        const std::string at = " at " + std::to_string(s.width) + "x" + std::to_string(s.height);
        for (const auto& e : layout.elements) {
            const dusk::GameObject& obj = *e.object;
            if (!drawn(obj) || backdrop(obj)) continue;
            ++checked;
            const bool ad = underComponent(&obj, [](const dusk::GameObject& g) {
                return g.getComponent<dusk::AdOverlay>() != nullptr;
            });
            if (!inside(e.rect, layout.safeArea))
                faults << pathOf(&obj) << at << ": outside the safe area\n";
            if (!ad && overlaps(e.rect, banner))
                faults << pathOf(&obj) << at << ": under the banner ad\n";
            const bool hud = under(&obj, "HUD") || touchControl(obj);
            if (!hud) continue;
            const dusk::GameObject* rig = rigOf(&obj);
            for (const auto* c : controls) {
                const dusk::GameObject* other = rigOf(c->object);
                if (c->object == &obj || under(&obj, c->object->name) ||
                    (rig && other && rig != other) || !overlaps(e.rect, c->rect))
                    continue;
                faults << pathOf(&obj) << at << ": under the touch control " << pathOf(c->object)
                       << "\n";
            }
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(faults.str(), "");
}

// Where a world point shows on the screen through its camera, in pixels from the lower left.
glm::vec2 onScreen(const dusk::Camera& c, glm::vec3 world, Size s) {
    const glm::vec4 vp = c.viewportRect * glm::vec4(s.width, s.height, s.width, s.height);
    const glm::mat4 m = dusk::cameraProjection(c, vp.z / vp.w) * dusk::cameraView(c.object());
    const glm::vec4 clip = m * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return glm::vec2(vp.x, vp.y) + (ndc * 0.5f + 0.5f) * glm::vec2(vp.z, vp.w);
}

TEST(ArmoryStand, TheFiguresStayBesideTheirLabelsAndPanelsAtEveryWidth) {
    registerComponents();
    const dusk::test::TempDir dir("duskline-stand");
    Options o;
    o.headless = true;
    Session session(o, DUSKLINE_ASSETS_DIR, dir.path(), std::nullopt);
    ASSERT_EQ(session.start("PlayerSelection"), 0);
    session.rt.runFrames(2);
    auto* scene = session.rt.activeScene();
    dusk::GameObject* camera = scene->findPath("Main Camera");
    dusk::GameObject* figure = scene->findPath("CharacterStand/Ranger");
    dusk::GameObject* label = scene->findPath("CharacterStand/Ranger/Label");
    dusk::GameObject* gun = scene->findPath("GunStand");
    dusk::GameObject* panel = scene->findPath("Canvas/GunPanel");
    ASSERT_TRUE(camera && figure && label && gun && panel);

    // Offsets in reference units: the figure from the centre of its name, the gun from the
    // gun panel's left edge. They are what a 16:9 screen shows, at every width.
    std::vector<glm::vec2> nameOffsets, panelOffsets;
    for (Size s : kSizes) {
        const auto layout = dusk::layoutCanvas(session.rt, s.width, s.height, true);
        auto rectOf = [&](const dusk::GameObject* obj) {
            for (const auto& e : layout.elements)
                if (e.object == obj) return e.rect;
            ADD_FAILURE() << pathOf(obj) << " is not laid out";
            return dusk::UiRect{};
        };
        const auto* c = camera->getComponent<dusk::Camera>();
        const dusk::UiRect name = rectOf(label), guns = rectOf(panel);
        const glm::vec2 f = onScreen(*c, figure->position(), s);
        const glm::vec2 g = onScreen(*c, gun->position(), s);
        nameOffsets.push_back((f - (name.min + name.size * 0.5f)) / layout.scale);
        panelOffsets.push_back((g - guns.min) / layout.scale);
    }
    for (std::size_t i = 1; i < nameOffsets.size(); ++i) {
        EXPECT_NEAR(nameOffsets[i].x, nameOffsets[0].x, 2.0f) << kSizes[i].width;
        EXPECT_NEAR(nameOffsets[i].y, nameOffsets[0].y, 2.0f) << kSizes[i].width;
        EXPECT_NEAR(panelOffsets[i].x, panelOffsets[0].x, 2.0f) << kSizes[i].width;
        EXPECT_NEAR(panelOffsets[i].y, panelOffsets[0].y, 2.0f) << kSizes[i].width;
    }
    // Beside: the figure stands right over its name, the gun left of the panel.
    EXPECT_LT(std::abs(nameOffsets[0].x), 20.0f);
    EXPECT_LT(panelOffsets[0].x, 0.0f);
}

std::vector<std::string> shippedScenes() {
    std::vector<std::string> names;
    for (const auto& f :
         std::filesystem::directory_iterator(std::filesystem::path(DUSKLINE_ASSETS_DIR) / "scenes"))
        if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Shipped, ScreenLayout, ::testing::ValuesIn(shippedScenes()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace duskline
