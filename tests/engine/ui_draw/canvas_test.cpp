// The canvas's areas at the screen sizes we ship for: the scale that fits the reference, the
// safe area with its margin and a wide phone's cut-outs, rectangles laid out in the safe area
// or on the whole screen whatever their parent, and a camera put on a canvas frame.
#include "engine/ui_draw/canvas.h"

#include <gtest/gtest.h>

#include "engine/render/render_components.h"
#include "tests/support/ui_fixture.h"

namespace dusk {
namespace {

class CanvasTest : public test::UiTest {
  protected:
    UiRect rectOf(const CanvasLayout& layout, const GameObject* o) {
        for (const auto& e : layout.elements)
            if (e.object == o) return e.rect;
        ADD_FAILURE() << o->name << " is not laid out";
        return {};
    }
};

void expectRect(const UiRect& r, glm::vec4 want, const char* what) {
    EXPECT_NEAR(r.min.x, want.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, want.y, 0.01f) << what;
    EXPECT_NEAR(r.size.x, want.z, 0.01f) << what;
    EXPECT_NEAR(r.size.y, want.w, 0.01f) << what;
}

TEST_F(CanvasTest, TheSafeAreaKeepsClearOfTheEdgesAndAWidePhonesCutOuts) {
    // A panel off to one side; in it a corner mark in the safe area and a backdrop.
    GameObject* panel = element("Panel", nullptr, {0.25f, 0.5f}, {300, 200});
    GameObject* mark = element("Mark", panel, {0, 0}, {40, 20});
    mark->getComponent<RectLayout>()->pivot = {0, 0};
    mark->getComponent<RectLayout>()->area = LayoutArea::SafeArea;
    GameObject* backdrop = element("Backdrop", panel, {0, 0}, {0, 0});
    auto* b = backdrop->getComponent<RectLayout>();
    b->anchorMax = {1, 1};
    b->area = LayoutArea::Screen;
    GameObject* inPanel = element("InPanel", panel, {0, 0}, {10, 10});
    inPanel->getComponent<RectLayout>()->pivot = {0, 0};

    struct Case {
        int width, height;
        float scale;
        glm::vec4 safe;  // pixels: x, y, width, height
    };
    for (const Case& c : {
             Case{1280, 720, 1.0f, {8, 8, 1264, 704}},
             Case{1920, 1080, 1.5f, {12, 12, 1896, 1056}},
             // 1560 x 720 units: the 120 beyond 2:1 are cut-outs, 60 a side.
             Case{2340, 1080, 1.5f, {102, 12, 2136, 1056}},
             // Taller than the reference: the width decides the scale.
             Case{1024, 768, 0.8f, {6.4f, 6.4f, 1011.2f, 755.2f}},
         }) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const CanvasLayout layout = layoutCanvas(*rt, c.width, c.height);
        EXPECT_FLOAT_EQ(layout.scale, c.scale);
        expectRect(layout.safeArea, c.safe, "safe area");
        expectRect(rectOf(layout, mark), {c.safe.x, c.safe.y, 40 * c.scale, 20 * c.scale},
                   "mark in the safe area");
        expectRect(rectOf(layout, backdrop), {0, 0, c.width, c.height}, "backdrop");
        const UiRect p = rectOf(layout, panel);
        expectRect(rectOf(layout, inPanel), {p.min.x, p.min.y, 10 * c.scale, 10 * c.scale},
                   "in the panel");
    }
}

TEST_F(CanvasTest, ACameraOnACanvasFrameDrawsIntoItAndOthersKeepTheirViewport) {
    registerCanvasComponents();
    GameObject* frame = element("Frame", nullptr, {1, 0.5f}, {640, 360});
    frame->getComponent<RectLayout>()->pivot = {1, 0.5f};
    frame->getComponent<RectLayout>()->area = LayoutArea::SafeArea;
    GameObject* stage = rt->createObject("StageCamera");
    auto* camera = stage->addComponent<Camera>();
    stage->addComponent<CanvasViewport>()->frame = frame;
    GameObject* other = rt->createObject("OtherCamera");
    auto* plain = other->addComponent<Camera>();
    plain->viewportRect = {0.1f, 0.2f, 0.3f, 0.4f};
    rt->runFrames(1);

    const CanvasLayout layout = layoutCanvas(*rt, 2340, 1080);
    const UiRect r = rectOf(layout, frame);
    EXPECT_NEAR(r.max().x, 2340 - 102, 0.01f);  // on the safe area's right edge
    EXPECT_NEAR(camera->viewportRect.x, r.min.x / 2340, 1e-5f);
    EXPECT_NEAR(camera->viewportRect.y, r.min.y / 1080, 1e-5f);
    EXPECT_NEAR(camera->viewportRect.z, r.size.x / 2340, 1e-5f);
    EXPECT_NEAR(camera->viewportRect.w, r.size.y / 1080, 1e-5f);
    EXPECT_EQ(plain->viewportRect, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
}

}  // namespace
}  // namespace dusk
