/*
 * Feeds buttons, axes and clicks to the input layer and writes each change down as a timed script
 * line. The two maps hold what is down or deflected, and a request that changes nothing is dropped
 * before it reaches input or recording. beginFrame has to come first in a frame, since it sets the
 * time the later lines carry and ends the taps of the frame before.
 */
#include "app/autoplay/hands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/files.h"

namespace duskline::autoplay {

namespace {
constexpr dusk::InputSource kSource = dusk::InputSource::Script;

// Eight significant digits write any step of 1/256 up to 1 exactly: 255/256 is 0.99609375.
std::string number(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8g", double(v));
    return buf;
}
}  // namespace

void Recording::add(double time, std::string_view event) {
    // Six decimals are well inside the script player's slack, so each event lands in the
    // frame it was made in.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f ", time);
    lines_.push_back(buf + std::string(event));
}

std::string Recording::text() const {
    std::string out = "# Recorded by duskline --autoplay; replay with --headless --input\n";
    for (const auto& l : lines_) out += l + "\n";
    return out;
}

bool Recording::write(const std::filesystem::path& file, std::string& error) const {
    // The call hands back an error when it fails, so a filled result is the failure case.
    if (auto e = dusk::writeFileAtomic(file, text())) {
        error = *e;
        return false;
    }
    return true;
}

float Hands::quantise(float value) {
    // Below a step of 1/64 the control rests: no stick reads that fine, and it keeps a
    // recording free of flutter.
    if (!std::isfinite(value) || std::fabs(value) < 1.0f / 64.0f) return 0.0f;
    // Clamped first, so 1.7 becomes 1; 0.3 becomes 77/256 = 0.30078125.
    return std::round(std::clamp(value, -1.0f, 1.0f) * 256.0f) / 256.0f;
}

void Hands::note(const std::string& event) {
    if (recording_ && live_) recording_->add(now_, event);
}

void Hands::beginFrame(double now) {
    // The new time is set before the releases, so they are recorded in this frame and a tap lasts
    // from one frame to the next.
    now_ = now;
    for (const auto& name : tapped_) hold(name, false);
    tapped_.clear();
}

void Hands::axis(std::string_view name, float value) {
    value = quantise(value);
    auto it = axes_.find(name);
    const float old = it == axes_.end() ? 0.0f : it->second;
    // Both sides are quantised, so exact comparison works. An axis not seen before counts as 0,
    // and a first 0 writes nothing.
    if (old == value) return;
    if (it == axes_.end()) it = axes_.emplace(std::string(name), 0.0f).first;
    it->second = value;
    if (live_) input_.setAxis(name, value, kSource);
    note("axis " + std::string(name) + " " + number(value));
}

void Hands::hold(std::string_view name, bool down) {
    auto it = buttons_.find(name);
    const bool old = it != buttons_.end() && it->second;
    if (old == down) return;
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), false).first;
    it->second = down;
    if (live_) input_.setButton(name, down, kSource);
    note(std::string(down ? "press " : "release ") + std::string(name));
}

void Hands::tap(std::string_view name) {
    // A button already held is not put on the tapped list, or the next frame would let go of a
    // hold someone else began.
    if (held(name)) return;
    hold(name, true);
    tapped_.emplace_back(name);
}

bool Hands::click(std::string_view path) {
    // Noted before the click runs and whatever its result, so the recording also has clicks that
    // found no button.
    note("click " + std::string(path));
    return live_ && click_ && click_(path);
}

void Hands::releaseAll() {
    // axis and hold only change entries that exist here, so the maps are not grown while they are
    // walked.
    for (auto& [name, v] : axes_)
        if (v != 0.0f) axis(name, 0.0f);
    for (auto& [name, down] : buttons_)
        if (down) hold(name, false);
    tapped_.clear();
}

bool Hands::held(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second;
}

float Hands::axisValue(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

}  // namespace duskline::autoplay
