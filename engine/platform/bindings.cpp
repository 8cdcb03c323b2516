// Default controls and the bindings file.
#include "engine/platform/bindings.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace dusk {

// A sign counts only when a name follows it: "+Vertical" gives the name Vertical with sign 1,
// "-Vertical" the same name with sign -1, but "+" alone is a button called "+". Text without a
// sign keeps sign 0, which isAxis() reads as a button. Empty text gives nullopt, which set() takes
// as a removal.
std::optional<Binding> Binding::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    Binding b;
    if ((text[0] == '+' || text[0] == '-') && text.size() > 1) {
        b.sign = text[0] == '+' ? 1.0f : -1.0f;
        text.remove_prefix(1);
    }
    b.name = std::string(text);
    return b;
}

// find() and set() both go through this, so "Space" and "SPACE" reach the same entry. The lambda
// takes unsigned char because std::tolower is undefined for negative values, which a non-ASCII
// byte in a plain char can be.
std::string Bindings::key(std::string_view control) {
    std::string k(control);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

// The pointer leads into the map itself: it stays valid while other controls change, but not once
// this control's binding is erased.
const Binding* Bindings::find(Device device, std::string_view control) const {
    auto& m = maps_[int(device)];
    auto it = m.find(key(control));
    return it == m.end() ? nullptr : &it->second;
}

// A control holds one binding at most: a new one replaces the old, and nullopt erases it. Erasing
// a control that has none does nothing.
void Bindings::set(Device device, std::string_view control, std::optional<Binding> binding) {
    auto& m = maps_[int(device)];
    if (binding)
        m[key(control)] = *binding;
    else
        m.erase(key(control));
}

namespace {

// Whether SDL has a control of this name on the device, so that a misspelt one is told
// about instead of never firing.
bool knownControl(Bindings::Device device, const std::string& control) {
    switch (device) {
        case Bindings::Device::Keyboard:
            return SDL_GetKeyFromName(control.c_str()) != SDLK_UNKNOWN;
        case Bindings::Device::Mouse:
            // The same five names mouseButtonName() produces, compared without regard to case.
            for (const char* b : {"left", "right", "middle", "x1", "x2"}) {
                if (SDL_strcasecmp(control.c_str(), b) == 0) return true;
            }
            return false;
        case Bindings::Device::Gamepad:
            // Buttons and axes have separate name tables in SDL, so the name is tried in both
            // before it is refused.
            return SDL_GameControllerGetButtonFromString(control.c_str()) !=
                       SDL_CONTROLLER_BUTTON_INVALID ||
                   SDL_GameControllerGetAxisFromString(control.c_str()) !=
                       SDL_CONTROLLER_AXIS_INVALID;
    }
    return false;
}

}  // namespace

void Bindings::loadOverrides(const std::filesystem::path& file) {
    // With the error code, exists() does not throw: a path that cannot be examined counts as a
    // missing file, and the current bindings stay.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string readError;
    auto text = dusk::readFile(file, &readError, dusk::kMaxPrefsFileBytes);
    if (!text) {
        dusk::Log::error("Bindings: " + readError + "; the default controls are used");
        return;
    }
    nlohmann::json j;
    std::string where;
    try {
        // The two flags make the parser throw on bad input and skip comments in the file.
        j = nlohmann::json::parse(*text, nullptr, true, true);
    } catch (const nlohmann::json::exception& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 9: ...", or a
        // number beyond a double ("[json.exception.out_of_range.406] number overflow ...").
        const std::string what = e.what();
        const auto start = what.find("] ");
        where = " (" + (start == std::string::npos ? what : what.substr(start + 2)) + ")";
    }
    // Text can parse well and still be an array or a number; "where" is empty then and the message
    // has no parser detail.
    if (!where.empty() || !j.is_object()) {
        dusk::Log::error("Bindings: " + file.string() + " is not a JSON object" + where +
                         "; the default controls are used");
        return;
    }
    // A file full of mistakes is told about in a few lines and a count, not one line each.
    constexpr std::size_t kShown = 10;
    std::size_t ignored = 0;
    // Counts every mistake but logs only the first kShown: 13 bad entries give ten lines, then "3
    // more entries ignored (13 in all)".
    auto ignore = [&](const std::string& why) {
        if (++ignored <= kShown) dusk::Log::error("Bindings: " + file.string() + ": " + why);
    };
    const std::pair<const char*, Device> sections[] = {
        {"keyboard", Device::Keyboard}, {"mouse", Device::Mouse}, {"gamepad", Device::Gamepad}};
    for (auto& item : j.items()) {
        // Named, not a structured binding: clang 14 cannot capture those in a lambda.
        const std::string name = item.key();
        auto& value = item.value();
        // Section names must match exactly, so "Keyboard" is ignored with all it holds.
        auto s = std::find_if(std::begin(sections), std::end(sections),
                              [&](auto& p) { return name == p.first; });
        if (s == std::end(sections) || !value.is_object()) {
            ignore("\"" + name +
                   "\" is not one of keyboard, mouse, gamepad with an object of bindings; "
                   "ignored");
            continue;
        }
        const Device device = s->second;
        for (auto& [control, what] : value.items()) {
            // Null is let through along with strings: it becomes nullopt below, as "" does in
            // parse(), and either one removes the control's binding.
            if (!what.is_string() && !what.is_null()) {
                ignore(name + "." + control + " must be a name or \"\"; ignored");
                continue;
            }
            if (!knownControl(device, control)) {
                ignore(name + "." + control + " is no " +
                       (device == Device::Keyboard ? "key"
                        : device == Device::Mouse  ? "mouse button"
                                                   : "gamepad control") +
                       " SDL knows by that name; ignored");
                continue;
            }
            set(device, control,
                what.is_null() ? std::nullopt : Binding::parse(what.get<std::string>()));
        }
    }
    if (ignored > kShown)
        dusk::Log::error("Bindings: " + file.string() + ": " + std::to_string(ignored - kShown) +
                         " more entries ignored (" + std::to_string(ignored) + " in all)");
}

}  // namespace dusk

namespace dusk {

// Returns the map's key, so the name comes back in lower case. With both "j" and "space" on Jump
// the answer is "j". An axis of the same name does not count.
std::string Bindings::controlFor(Device device, std::string_view name) const {
    for (const auto& [control, b] : maps_[int(device)])
        if (!b.isAxis() && b.name == name) return control;
    return "";
}

std::string Bindings::overridesJson(const Bindings& defaults) const {
    static constexpr std::pair<const char*, Device> kDevices[] = {
        {"keyboard", Device::Keyboard}, {"mouse", Device::Mouse}, {"gamepad", Device::Gamepad}};
    // The ordered variant keeps the sections and entries in the order they are added here.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (auto [section, device] : kDevices) {
        nlohmann::ordered_json entries = nlohmann::ordered_json::object();
        // Puts the sign back in front of the name, so parse() reads the same binding again: sign
        // -1 and Vertical become "-Vertical".
        for (const auto& [control, b] : maps_[int(device)])
            entries[control] = (b.sign > 0 ? "+" : b.sign < 0 ? "-" : "") + b.name;
        // Loading applies the file over the defaults, so a control that is merely left out would
        // get its default binding back. The "" entry makes loadOverrides() remove it.
        for (const auto& [control, b] : defaults.maps_[int(device)])
            if (!maps_[int(device)].count(control)) entries[control] = "";
        out[section] = entries;
    }
    return out.dump(2) + "\n";
}

}  // namespace dusk
