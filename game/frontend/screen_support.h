// Small things every screen around play does, each through the screen's own context: log a
// usage event, open a link, show or hide an object, write a label found by child path, let
// time run, read the back key.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/handle.h"

namespace dusk {
class Context;
class GameObject;
class Text;
}  // namespace dusk

namespace duskline::screens {

// A usage event whose one parameter bears the event's own name ("main_menu_started" with
// "main_menu_started" = "started"); nothing where no services are installed.
void logUsage(dusk::Context& cx, std::string_view event, std::string_view value);
// Hands an address to the platform's link opener: one with a scheme ("https:", "market:")
// as it is, anything else as the file:// address of that file in the assets folder (a page
// that ships with the game).
void openLink(dusk::Context& cx, std::string_view url);
// The address openLink hands on for `link`.
std::string linkAddress(dusk::Context& cx, std::string_view link);

void show(dusk::GameObject* obj, bool on);
inline void show(const dusk::Ref<dusk::GameObject>& obj, bool on) {
    show(obj.get(), on);
}

// The object at `path` (child indexes from 0) under `panel`, or nullptr.
dusk::GameObject* childAt(dusk::GameObject* panel, std::initializer_list<int> path);
// Writes `text` into the Text at `path` under `panel`; a missing label is logged once per
// call site as a designer error and skipped.
void setLabel(dusk::GameObject* panel, std::initializer_list<int> path, const std::string& text);

// Time scale 1 and audio running: every screen starts this way, whatever play left behind.
void resumeTime(dusk::Context& cx);

// True in the frame the device back key went down, on phones only (on desktop Escape is
// the phone's back key only when the platform is set to phone), unless an ad is on screen.
bool phoneBackPressed(dusk::Context& cx);

}  // namespace duskline::screens
