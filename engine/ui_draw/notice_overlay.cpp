// The standing notice's strip and the find-or-make of its object.
#include "engine/ui_draw/notice_overlay.h"

#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui_draw/ui_build.h"

namespace dusk {
namespace {

constexpr glm::vec4 kBand{0.30f, 0.06f, 0.05f, 0.92f};
constexpr glm::vec4 kEdge{0.96f, 0.42f, 0.22f, 1.0f};
constexpr glm::vec4 kTitle{1.0f, 0.93f, 0.86f, 1.0f};
constexpr glm::vec4 kDetail{0.93f, 0.78f, 0.70f, 1.0f};

// The strip's sizes in reference units: full (two lines) and narrowed (one line along the
// top edge, over no more than the rim of a top bar). The detail is cut to fit the width.
constexpr glm::vec2 kFullSize{560.0f, 50.0f};
constexpr glm::vec2 kNarrowSize{640.0f, 18.0f};
constexpr std::size_t kDetailChars = 72;
constexpr std::size_t kNarrowDetailChars = 40;

GameObject* line(GameObject* strip, const char* name, glm::vec4 color) {
    GameObject* o = rectObject(strip, name, {0, 1}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 1.0f});
    auto* t = o->addComponent<Text>();
    t->color = color;
    t->alignment = TextAlignment::MiddleCenter;
    return o;
}

// Puts a line `top` units below the strip's top edge, `height` high, in `size` type.
void place(const Ref<GameObject>& o, float top, float height, int size) {
    if (!o) return;
    if (auto* r = o->getComponent<RectLayout>()) {
        r->anchoredPosition = {0, -top};
        r->sizeDelta = {-24, height};
    }
    if (auto* t = o->getComponent<Text>()) t->fontSize = size;
}

Text* textOf(const Ref<GameObject>& o) {
    return o ? o->getComponent<Text>() : nullptr;
}

// Bytes of the UTF-8 sequence that starts with `lead`.
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::string shortenMiddle(const std::string& text, std::size_t maxChars) {
    std::vector<std::size_t> starts;  // byte offset of each character
    for (std::size_t i = 0; i < text.size(); i += sequenceLength((unsigned char)text[i]))
        starts.push_back(i);
    if (starts.size() <= maxChars) return text;
    if (maxChars <= 3) return std::string("...").substr(0, maxChars);
    const std::size_t keep = maxChars - 3;
    const std::size_t head = (keep + 1) / 2, tail = keep - head;
    return text.substr(0, starts[head]) + "..." + text.substr(starts[starts.size() - tail]);
}

void NoticeOverlay::show(Runtime& rt, const std::string& name, const std::string& title,
                         const std::string& detail) {
    Scene& kept = rt.persistentScene();
    NoticeOverlay* notice = nullptr;
    for (auto& root : kept.roots())
        if (root->name == name && !root->destroyPending())
            if ((notice = root->getComponent<NoticeOverlay>())) break;
    if (!notice) {
        if (title.empty()) return;
        notice = kept.createObject(name)->addComponent<NoticeOverlay>();
    }
    notice->set(title, detail);
}

void NoticeOverlay::awake() {
    if (strip_) return;
    GameObject* root = gameObject();
    if (!root->getComponent<RectLayout>()) {
        auto* r = root->addComponent<RectLayout>();
        r->anchorMin = glm::vec2(0.0f);
        r->anchorMax = glm::vec2(1.0f);
        r->sizeDelta = glm::vec2(0.0f);
        r->area = LayoutArea::SafeArea;  // clear of the screen's edge and a phone's cut-outs
    }
    // Top centre: in view on every screen, clear of the corner buttons the screens keep.
    GameObject* strip =
        rectObject(root, "Strip", {0.5f, 1}, {0.5f, 1}, {0, 0}, kFullSize, {0.5f, 1});
    strip->addComponent<Image>()->color = kBand;
    GameObject* edge = rectObject(strip, "Edge", {0, 0}, {1, 0}, {0, 0}, {0, 2}, {0.5f, 0});
    edge->addComponent<Image>()->color = kEdge;
    title_ = line(strip, "Text", kTitle);
    detail_ = line(strip, "Detail", kDetail);
    strip_ = strip;
    layOut(false);
    strip->setActive(false);
}

void NoticeOverlay::layOut(bool narrow) {
    narrowed_ = narrow;
    if (auto* r = strip_ ? strip_->getComponent<RectLayout>() : nullptr) {
        r->sizeDelta = narrow ? kNarrowSize : kFullSize;
        r->anchoredPosition = {0, narrow ? 0.0f : -6.0f};
    }
    if (narrow) {
        place(title_, 0, kNarrowSize.y - 2, 12);
    } else {
        place(title_, 4, 24, 18);
        place(detail_, 27, 18, 13);
    }
    if (Text* t = textOf(title_))
        t->text = narrow && !detailText_.empty()
                      ? titleText_ + " - " + shortenMiddle(detailText_, kNarrowDetailChars)
                      : titleText_;
    if (detail_) detail_->setActive(!narrow);
}

void NoticeOverlay::set(const std::string& newTitle, const std::string& newDetail) {
    if (!strip_) awake();
    titleText_ = newTitle;
    detailText_ = newDetail;
    if (Text* t = textOf(detail_)) t->text = shortenMiddle(detailText_, kDetailChars);
    raisedAt_ = runtime().time().unscaledTime;
    layOut(false);
    if (strip_) strip_->setActive(!titleText_.empty());
}

void NoticeOverlay::update() {
    if (!shown() || narrowed_) return;
    if (runtime().time().unscaledTime - raisedAt_ >= kFullSeconds) layOut(true);
}

bool NoticeOverlay::shown() const {
    return strip_ && strip_->activeSelf();
}

}  // namespace dusk
