// Default controls and the bindings file.
#include "app/bindings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"

namespace duskline {

// Turns binding text into a name and a sign, and keeps one map per device from control to binding,
// filled from built-in defaults and then changed by a JSON file. Text goes through parse, and its
// result goes to set, where no value means removal. Both set and find build their map key with the
// same helper, so the case of a control's name makes no difference. The file changes just the
// controls it names, so loadOverrides belongs after the defaults are in place.
std::optional<Binding> Binding::parse(std::string_view text) {
    // Empty text gives no binding, which set takes as removal: "" in the file unbinds a control
    // just as null does.
    if (text.empty()) return std::nullopt;
    Binding b;
    // A lone "+" or "-" stays a name, since nothing would be left after taking off the sign.
    // "-Vertical" becomes sign -1 and name "Vertical"; "Jump" leaves the sign at its initial
    // value.
    if ((text[0] == '+' || text[0] == '-') && text.size() > 1) {
        b.sign = text[0] == '+' ? 1.0f : -1.0f;
        text.remove_prefix(1);
    }
    // The name must be a copy: loadOverrides passes a view of a temporary string.
    b.name = std::string(text);
    return b;
}

std::string Bindings::key(std::string_view control) {
    std::string k(control);
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF, which a plain char can hold.
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::tolower(c); });
    return k;
}

// The result points into the map, so a later set on the same control changes or removes what the
// caller is holding. Null means the control is unbound.
const Binding* Bindings::find(Device device, std::string_view control) const {
    auto& m = maps_[int(device)];
    auto it = m.find(key(control));
    return it == m.end() ? nullptr : &it->second;
}

void Bindings::set(Device device, std::string_view control, std::optional<Binding> binding) {
    auto& m = maps_[int(device)];
    if (binding)
        m[key(control)] = *binding;
    else
        m.erase(key(control));
}

Bindings Bindings::defaults() {
    Bindings b;
    auto bind = [&](Device d, const char* control, const char* what) {
        b.set(d, control, Binding::parse(what));
    };
    using D = Device;
    // The first pair alone spells out its type; the other braces convert to it. Names may repeat
    // because the map is keyed by control, so W and Up both drive Vertical.
    for (auto [k, v] : {std::pair{"W", "+Vertical"},
                        {"S", "-Vertical"},
                        {"Up", "+Vertical"},
                        {"Down", "-Vertical"},
                        {"D", "+Horizontal"},
                        {"A", "-Horizontal"},
                        {"Right", "+Horizontal"},
                        {"Left", "-Horizontal"},
                        {"Left Shift", "Fire2"},
                        {"Right Shift", "Fire2"},
                        {"C", "Crouch"},
                        {"Space", "Jump"},
                        {"R", "Reload"},
                        {"G", "ThrowGrenade"},
                        {"V", "Melee"}})
        bind(D::Keyboard, k, v);
    // This does not clash with the keyboard's "Left", as each device has its own map.
    bind(D::Mouse, "Left", "Fire1");
    bind(D::Mouse, "Right", "Aim");
    // Gamepad: SDL's names. Sticks read down as positive, hence the turned-round Y axes.
    for (auto [k, v] : {std::pair{"leftx", "+Horizontal"},
                        {"lefty", "-Vertical"},
                        {"rightx", "+Mouse X"},
                        {"righty", "-Mouse Y"},
                        {"righttrigger", "Fire1"},
                        {"lefttrigger", "Aim"},
                        {"leftshoulder", "Fire2"},
                        {"rightshoulder", "Melee"},
                        {"a", "Jump"},
                        {"b", "Crouch"},
                        {"x", "Reload"},
                        {"y", "ThrowGrenade"}})
        bind(D::Gamepad, k, v);
    return b;
}

void Bindings::loadOverrides(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The flags turn exceptions off and allow comments, so broken text, an empty file included,
    // comes back as a discarded value.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) {
        dusk::Log::error("Bindings: " + file.string() +
                         " is not a JSON object; the default controls are used");
        return;
    }
    const std::pair<const char*, Device> sections[] = {
        {"keyboard", Device::Keyboard}, {"mouse", Device::Mouse}, {"gamepad", Device::Gamepad}};
    for (auto& [name, value] : j.items()) {
        auto s = std::find_if(std::begin(sections), std::end(sections),
                              [&](auto& p) { return name == p.first; });
        if (s == std::end(sections) || !value.is_object()) {
            dusk::Log::error("Bindings: " + file.string() + ": \"" + name +
                             "\" is not one of keyboard, mouse, gamepad with an object of "
                             "bindings; ignored");
            continue;
        }
        // With {"keyboard": {"w": "-Vertical", "C": null}}, W is turned round, C is unbound and
        // the other keys stay as they were.
        for (auto& [control, what] : value.items()) {
            if (!what.is_string() && !what.is_null()) {
                dusk::Log::error("Bindings: " + file.string() + ": " + name + "." + control +
                                 " must be a name or \"\"; ignored");
                continue;
            }
            set(s->second, control,
                what.is_null() ? std::nullopt : Binding::parse(what.get<std::string>()));
        }
    }
}

}  // namespace duskline
