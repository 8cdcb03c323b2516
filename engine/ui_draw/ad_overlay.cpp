// The pieces of the local ads and their per-frame state.
#include "engine/ui_draw/ad_overlay.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/services/services.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_layout.h"
#include "engine/ui_draw/focus.h"
#include "engine/ui_draw/ui_build.h"

namespace dusk {
namespace {

// Builds three groups of interface objects, a banner, a full-screen card and a rewarded video, and
// shows the one the ad service asks for. awake() creates them hidden and keeps references to the
// parts that change; update() then copies the presenter's state into them each frame. Closing goes
// the other way: a close button or the back key calls close() on the presenter, and the pieces
// follow on a later update. No ad state is kept here beyond the object references.
constexpr glm::vec4 kInk{0.04f, 0.05f, 0.08f, 0.96f};
constexpr glm::vec4 kCard{0.13f, 0.15f, 0.21f, 1.0f};
constexpr glm::vec4 kAccent{0.96f, 0.69f, 0.22f, 1.0f};
constexpr glm::vec4 kPale{0.72f, 0.76f, 0.85f, 1.0f};

Image* fill(GameObject* o, glm::vec4 color) {
    auto* img = o->addComponent<Image>();
    img->color = color;
    return img;
}

Text* label(GameObject* parent, const char* name, const std::string& text, int size,
            glm::vec4 color, glm::vec2 anchorMin = glm::vec2(0.0f),
            glm::vec2 anchorMax = glm::vec2(1.0f), glm::vec2 position = glm::vec2(0.0f),
            glm::vec2 sizeDelta = glm::vec2(0.0f),
            TextAlignment align = TextAlignment::MiddleCenter) {
    GameObject* o = rectObject(parent, name, anchorMin, anchorMax, position, sizeDelta);
    auto* t = o->addComponent<Text>();
    t->text = text;
    t->fontSize = size;
    t->color = color;
    t->alignment = align;
    return t;
}

// A close button closes the kind of ad it sits on and no other: the back key may have
// closed that one already within the frame, and the next in line is not the button's.
GameObject* closeButton(GameObject* parent, const char* name, const char* text, glm::vec2 anchor,
                        glm::vec2 position, glm::vec2 size, AdShowing::Kind kind,
                        std::function<AdPresenter*()> find) {
    GameObject* b = rectObject(parent, name, anchor, anchor, position, size);
    fill(b, kAccent);
    auto* button = b->addComponent<Button>();
    button->cancel = true;
    button->clickListeners.add([find, kind] {
        if (AdPresenter* p = find(); p && p->showing().kind == kind) p->close();
    });
    label(b, "Label", text, 22, kInk);
    return b;
}

// Rounds up so that a countdown does not reach 0 early: 2.1 gives "3" and 0.2 gives "1". Negative
// times give "0".
std::string wholeSeconds(float s) {
    return std::to_string(int(std::ceil(std::max(0.0f, s))));
}

}  // namespace

// Null when there is no context, no services or no presenter; callers have to check.
AdPresenter* AdOverlay::presenter() const {
    Context* cx = contextOrNull();
    Services* s = cx ? cx->services() : nullptr;
    return s ? s->adPresenter : nullptr;
}

void AdOverlay::awake() {
    if (video_) return;
    GameObject* root = gameObject();
    // The root holds the banner, which stays up in play: only the cards free the pointer.
    if (!root->getComponent<FocusScope>()) root->addComponent<FocusScope>()->freesPointer = false;
    if (!root->getComponent<RectLayout>()) {
        auto* r = root->addComponent<RectLayout>();
        r->anchorMin = glm::vec2(0.0f);
        r->anchorMax = glm::vec2(1.0f);
        r->sizeDelta = glm::vec2(0.0f);
        r->area = LayoutArea::SafeArea;
    }

    // Banner: a slim card in the lower left corner, where the screens keep nothing.
    GameObject* banner =
        rectObject(root, "Banner", {0.0f, 0.0f}, {0.0f, 0.0f}, {0, 0}, kBannerSize, {0.0f, 0.0f});
    fill(banner, kCard);
    GameObject* tag = rectObject(banner, "Tag", {0, 0.5f}, {0, 0.5f}, {34, 0}, {48, 26});
    fill(tag, kAccent);
    label(tag, "Text", "AD", 16, kInk);
    const AdCopy& copy = copy_;
    bannerText_ = label(banner, "Text", copy.banner, 16, kPale, {0, 0}, {1, 1}, {30, 0}, {-70, 0})
                      ->gameObject();
    banner_ = banner;

    // Full-screen ad: a small card over a dimmed screen, gone by itself after a few seconds.
    GameObject* card = rectObject(root, "Card", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    card->getComponent<RectLayout>()->area = LayoutArea::Screen;
    fill(card, {0.0f, 0.0f, 0.0f, 0.55f});
    GameObject* box = rectObject(card, "Box", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {560, 300});
    fill(box, kCard);
    GameObject* stripe = rectObject(box, "Stripe", {0, 1}, {1, 1}, {0, 0}, {0, 8}, {0.5f, 1.0f});
    fill(stripe, kAccent);
    label(box, "Kind", "ADVERTISEMENT", 16, kPale, {0, 1}, {1, 1}, {0, -34}, {0, 30});
    cardTitle_ =
        label(box, "Title", copy.cardTitle, 40, {1, 1, 1, 1}, {0, 1}, {1, 1}, {0, -92}, {0, 56})
            ->gameObject();
    cardBody_ =
        label(box, "Body", copy.cardBody, 20, kPale, {0, 0.5f}, {1, 0.5f}, {0, -14}, {-60, 60})
            ->gameObject();
    cardTimer_ = label(box, "Timer", "", 18, kPale, {0, 0}, {1, 0}, {0, 38}, {-80, 30},
                       TextAlignment::MiddleLeft)
                     ->gameObject();
    closeButton(box, "Close", "CLOSE", {1, 0}, {-90, 38}, {140, 48}, AdShowing::Kind::FullScreen,
                [this] { return presenter(); });
    card->addComponent<FocusScope>();
    card_ = card;

    // Rewarded video: the whole screen, a moving "film" and the countdown.
    GameObject* video = rectObject(root, "Video", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    video->getComponent<RectLayout>()->area = LayoutArea::Screen;
    fill(video, {kInk.r, kInk.g, kInk.b, 1.0f});
    label(video, "Kind", "REWARDED VIDEO", 20, kAccent, {0, 1}, {1, 1}, {0, -70}, {0, 40});
    videoTitle_ = label(video, "Title", copy.videoTitle, 44, {1, 1, 1, 1}, {0, 0.5f}, {1, 0.5f},
                        {0, 90}, {0, 70})
                      ->gameObject();
    GameObject* track = rectObject(video, "Track", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {720, 14});
    fill(track, kCard);
    GameObject* bar = rectObject(track, "Bar", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* barImage = fill(bar, kAccent);
    barImage->fillEnabled = true;
    barImage->setFillAmount(0.0f);
    videoBar_ = bar;
    videoTimer_ =
        label(video, "Timer", "", 28, kPale, {0, 0.5f}, {1, 0.5f}, {0, -60}, {0, 40})->gameObject();
    videoNote_ = label(video, "Note", "Back leaves without the reward", 18, kPale, {0, 0}, {1, 0},
                       {0, 60}, {0, 30})
                     ->gameObject();
    videoClose_ = closeButton(video, "Close", "CLOSE", {1, 1}, {-110, -60}, {160, 56},
                              AdShowing::Kind::RewardedVideo, [this] { return presenter(); });
    video->addComponent<FocusScope>();
    // The film covers the screen; what it says and the close button stay clear of a cut-out.
    for (std::size_t i = 0; i < video->childCount(); ++i)
        if (auto* r = video->child(i)->getComponent<RectLayout>()) r->area = LayoutArea::SafeArea;
    video_ = video;

    for (auto* o : {banner, card, video}) o->setActive(false);
    applyStoredPacing();
    self_ = std::make_shared<AdOverlay*>(this);
    takeBackKey();
}

void AdOverlay::applyStoredPacing() {
    AdPresenter* p = presenter();
    Context* cx = contextOrNull();
    if (!p || !cx) return;
    AdPacing pacing = p->pacing();
    const PrefStore& prefs = cx->prefs();
    // Absent keys read 0; anything under a second (or no number) is taken as not set.
    auto stored = [&](std::string_view key, double& into) {
        const float v = prefs.getFloat(key);
        if (v >= 1.0f && v < 1e7f) into = v;
    };
    stored(kIntervalKey, pacing.minInterval);
    stored(kGraceKey, pacing.startGrace);
    p->setPacing(pacing);
}

void AdOverlay::takeBackKey() {
    Context* cx = contextOrNull();
    Input* input = cx ? cx->input() : nullptr;
    if (!input || input == takerOn_ || !self_) return;
    takerOn_ = input;
    input->setBackTaker([weak = std::weak_ptr<AdOverlay*>(self_)] {
        const std::shared_ptr<AdOverlay*> self = weak.lock();
        return self && (*self)->closeOnBack();
    });
}

bool AdOverlay::closeOnBack() {
    AdPresenter* p = presenter();
    const AdShowing::Kind kind = p ? p->showing().kind : AdShowing::Kind::None;
    if (kind == AdShowing::Kind::None) return false;
    Log::info(kind == AdShowing::Kind::FullScreen
                  ? "Advertising: back key closes the full-screen ad"
                  : "Advertising: back key closes the rewarded video");
    p->close();
    return true;
}

void AdOverlay::setCopy(const AdCopy& copy) {
    // Kept for a build still to come (set-up waits while the object is not live yet).
    copy_ = copy;
    const std::pair<const Ref<GameObject>*, const std::string*> texts[] = {
        {&bannerText_, &copy.banner},
        {&cardTitle_, &copy.cardTitle},
        {&cardBody_, &copy.cardBody},
        {&videoTitle_, &copy.videoTitle}};
    for (const auto& [ref, text] : texts)
        if (GameObject* o = ref->get())
            if (auto* t = o->getComponent<Text>()) t->text = *text;
}

void AdOverlay::onDestroy() {
    Context* cx = contextOrNull();
    if (Input* input = cx ? cx->input() : nullptr; input && input == takerOn_)
        input->setBackTaker({});
    takerOn_ = nullptr;
    self_.reset();
}

void AdOverlay::update() {
    takeBackKey();  // the Input may have been set after this overlay was made
    AdPresenter* p = presenter();
    const AdShowing s = p ? p->showing() : AdShowing{};
    const bool videoOn = s.kind == AdShowing::Kind::RewardedVideo;
    const bool cardOn = s.kind == AdShowing::Kind::FullScreen;
    if (banner_) banner_->setActive(p && p->bannerShown() && !videoOn && !cardOn);
    if (card_) card_->setActive(cardOn);
    if (video_) video_->setActive(videoOn);
    if (cardOn)
        if (auto* t = cardTimer_ ? cardTimer_->getComponent<Text>() : nullptr)
            t->text = "Closes in " + wholeSeconds(s.secondsLeft);
    if (!videoOn) return;
    const bool done = s.secondsLeft <= 0.0f;
    if (auto* t = videoTimer_ ? videoTimer_->getComponent<Text>() : nullptr)
        t->text = done ? "Reward earned - close the video to collect it"
                       : "Reward in " + wholeSeconds(s.secondsLeft);
    if (auto* img = videoBar_ ? videoBar_->getComponent<Image>() : nullptr)
        img->setFillAmount(s.duration > 0.0f ? 1.0f - s.secondsLeft / s.duration : 1.0f);
    if (videoClose_) videoClose_->setActive(done);
    if (videoNote_) videoNote_->setActive(!done);
    // A pad's B leaves the video early as the back key does. The video covers the screen,
    // so the focus found no Cancel button beneath to press before this.
    if (auto* input = context().input();
        input && p && !done && input->pressed(FocusNavigator::kCancel))
        p->close();
}

}  // namespace dusk
