// A runtime with the UI components and a device input in its context, the way the desktop
// loop feeds it: each frame begins the input and runs the test's own step, each frame's end
// closes it. Elements are laid out on rect layouts.
#pragma once

#include <functional>
#include <glm/vec2.hpp>
#include <optional>

#include "engine/core/context.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui/ui.h"
#include "engine/ui_draw/touch_controls.h"
#include "tests/support/runtime_fixture.h"

namespace dusk::test {

// Each frame of `rt` begins `input` and then runs `afterBegin` (script lines, focus, the
// services' callbacks); each frame's end closes the input.
inline void feedInput(Runtime& rt, Input& input, std::function<void()> afterBegin = {}) {
    rt.addFrameHook(Runtime::Stage::BeginFrame, [&input, afterBegin = std::move(afterBegin)] {
        input.beginFrame();
        if (afterBegin) afterBegin();
    });
    rt.addFrameHook(Runtime::Stage::EndFrame, [&input] { input.endFrame(); });
}

// A device input played by an input script, as a person's hands play it: installed in the
// runtime's context, each frame applies the script's lines that are due (times counted from
// `scriptStart`), clicks going to `click`, then runs `more`.
struct ScriptedInput {
    void feedScript(Runtime& rt, InputScript::ClickHandler click, std::function<void()> more = {}) {
        rt.context().setInput(&input);
        feedInput(rt, input, [this, r = &rt, click = std::move(click), more = std::move(more)] {
            if (script) script->apply(r->time().unscaledTime - scriptStart, input, click);
            if (more) more();
        });
    }

    Input input;
    std::optional<InputScript> script;
    double scriptStart = 0.0;
};

class UiTest : public RuntimeTest {
  protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        registerUiComponents();
        registerUiDrawComponents();
        rt->context().setInput(&input);
    }
    // An object with a rect layout of `size` at `pos` from `anchor` of its parent.
    GameObject* element(const char* name, GameObject* parent, glm::vec2 anchor, glm::vec2 size,
                        glm::vec2 pos = {0, 0}) {
        auto* o = rt->createObject(name, parent);
        auto* r = o->addComponent<RectLayout>();
        r->anchorMin = r->anchorMax = anchor;
        r->sizeDelta = size;
        r->anchoredPosition = pos;
        return o;
    }

    Input input;
};

}  // namespace dusk::test
