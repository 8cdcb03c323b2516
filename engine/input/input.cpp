// Named controls with per-source holders, frame-edge flags and touch phases.
#include "engine/input/input.h"

#include <algorithm>
#include <cmath>

namespace dusk {

// Holds the state of named buttons, named axes and touches between the calls that feed it and the
// calls that read it. A button keeps the list of sources holding it and an axis one nonzero value
// per source, so devices sharing a name do not overwrite each other. Feeding raises edge flags and
// touch phases at once. endFrame() clears the flags and moves the touches on, so it has to run
// after the frame's readers. A touch that ends while still Began has its end parked in
// pendingEnds_ until then.
std::string_view platformName(Platform platform) {
    return platform == Platform::Phone ? "phone" : "desktop";
}

std::optional<Platform> parsePlatform(std::string_view name) {
    if (name == "phone") return Platform::Phone;
    if (name == "desktop") return Platform::Desktop;
    return std::nullopt;
}

void Input::beginFrame() {
    ++frame_;
}

void Input::endFrame() {
    for (auto& [name, button] : buttons_) button.pressed = button.released = false;
    backPressed_ = false;
    lookMotion_ = glm::vec2(0.0f);

    // The order matters: touches whose last phase has been readable go first, the survivors fall
    // back to Stationary, and the parked ends are laid over that. Applying the ends before the
    // erase would remove those touches before a reader could see Ended.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    for (auto& t : touches_) t.phase = TouchPhase::Stationary;
    for (const auto& end : pendingEnds_)
        if (Touch* t = findTouch(end.id)) t->phase = end.phase;
    pendingEnds_.clear();
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    if (it == axes_.end()) return 0.0f;
    float best = 0.0f;
    // The comparison is strict, so on a tie the earlier entry wins: 0.5 followed by -0.5 reads
    // 0.5. Inversion is applied afterwards, to the winner.
    for (const auto& entry : it->second)
        if (std::fabs(entry.value) > std::fabs(best)) best = entry.value;
    return inverted_.count(name) ? -best : best;
}

void Input::setAxisInverted(std::string_view name, bool inverted) {
    if (inverted)
        inverted_.emplace(name);
    else if (auto it = inverted_.find(name); it != inverted_.end())
        inverted_.erase(it);
}

bool Input::held(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && !it->second.holders.empty();
}

bool Input::pressed(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.pressed;
}

bool Input::released(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.released;
}

const Touch* Input::touch(std::int64_t id) const {
    auto it =
        std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    return it == touches_.end() ? nullptr : &*it;
}

void Input::setAxis(std::string_view name, float value, InputSource source) {
    // NaN has to go before the clamp, which would let it through because comparisons with NaN are
    // false.
    if (std::isnan(value)) value = 0.0f;
    value = std::clamp(value, -1.0f, 1.0f);
    auto it = axes_.find(name);
    if (it == axes_.end()) {
        if (value == 0.0f) return;
        it = axes_.emplace(std::string(name), std::vector<AxisSource>{}).first;
    }
    auto& entries = it->second;
    auto entry = std::find_if(entries.begin(), entries.end(),
                              [source](const AxisSource& e) { return e.source == source; });
    // Zero is stored as absence, so a centred stick leaves no entry behind.
    if (value == 0.0f) {
        if (entry != entries.end()) entries.erase(entry);
    } else if (entry != entries.end()) {
        entry->value = value;
    } else {
        entries.push_back({source, value});
    }
}

void Input::setButton(std::string_view name, bool held, InputSource source) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) {
        if (!held) return;
        it = buttons_.emplace(std::string(name), Button{}).first;
    }
    auto& button = it->second;
    auto holder = std::find(button.holders.begin(), button.holders.end(), source);
    if (held && holder == button.holders.end()) {
        // The edge marks the step from no holder to one. With Keyboard already down, a Gamepad
        // press adds a holder without a new edge, and `released` waits until both have let go.
        if (button.holders.empty()) button.pressed = true;
        button.holders.push_back(source);
    } else if (!held && holder != button.holders.end()) {
        button.holders.erase(holder);
        if (button.holders.empty()) button.released = true;
    }
}

void Input::releaseSource(InputSource source) {
    for (auto& [name, button] : buttons_) {
        auto holder = std::find(button.holders.begin(), button.holders.end(), source);
        // Without this skip, buttons that nobody holds would report a release.
        if (holder == button.holders.end()) continue;
        button.holders.erase(holder);
        if (button.holders.empty()) button.released = true;
    }
    for (auto& [name, entries] : axes_)
        std::erase_if(entries, [source](const AxisSource& e) { return e.source == source; });
}

Touch* Input::findTouch(std::int64_t id) {
    auto it =
        std::find_if(touches_.begin(), touches_.end(), [id](const Touch& t) { return t.id == id; });
    return it == touches_.end() ? nullptr : &*it;
}

void Input::touchBegan(std::int64_t id, glm::vec2 position) {
    // A parked end belongs to the earlier touch with this id; left in place, it would end the
    // restarted touch at the next endFrame().
    std::erase_if(pendingEnds_, [id](const PendingEnd& e) { return e.id == id; });
    if (Touch* t = findTouch(id)) {
        *t = {id, position, TouchPhase::Began};
    } else {
        touches_.push_back({id, position, TouchPhase::Began});
    }
}

void Input::touchMoved(std::int64_t id, glm::vec2 position) {
    Touch* t = findTouch(id);
    if (!t) {
        touchBegan(id, position);
        return;
    }
    const bool ending = std::any_of(pendingEnds_.begin(), pendingEnds_.end(),
                                    [id](const PendingEnd& e) { return e.id == id; });
    // A late move must neither revive a finished touch nor shift its final position.
    if (ending || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) return;
    t->position = position;
    // A touch that began this frame must be seen beginning.
    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
}

void Input::endTouch(std::int64_t id, std::optional<glm::vec2> position, TouchPhase phase) {
    Touch* t = findTouch(id);
    if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) return;
    if (position) t->position = *position;
    // The phase stays Began and the end is parked. A second end in the same frame can still change
    // the position, but the phase parked first is kept.
    if (t->phase == TouchPhase::Began) {
        auto pending = std::find_if(pendingEnds_.begin(), pendingEnds_.end(),
                                    [id](const PendingEnd& e) { return e.id == id; });
        if (pending == pendingEnds_.end()) pendingEnds_.push_back({id, phase});
    } else {
        t->phase = phase;
    }
}

void Input::touchEnded(std::int64_t id, glm::vec2 position) {
    endTouch(id, position, TouchPhase::Ended);
}

void Input::touchCancelled(std::int64_t id) {
    endTouch(id, std::nullopt, TouchPhase::Cancelled);
}

std::int64_t Input::tap(glm::vec2 position) {
    // Counts down from -1, so taps made in one frame get -1, -2, -3 and stay separate touches.
    const std::int64_t id = nextTapId_--;
    touchBegan(id, position);
    touchEnded(id, position);
    return id;
}

}  // namespace dusk
