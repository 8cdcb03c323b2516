// Helpers shared by the screens around play.
#include "game/frontend/screen_support.h"

#include <cctype>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/services/file_url.h"
#include "engine/services/services.h"
#include "engine/ui/graphic.h"

namespace duskline::screens {

// Gives the screens helpers that tolerate absent services, objects and labels. A link goes through
// linkAddress, which tells addresses from shipped files, before the link opener gets it. Label
// writes find their object through childAt, and a panel, child or Text that is not there ends in a
// warning.
void logUsage(dusk::Context& cx, std::string_view event, std::string_view value) {
    if (dusk::Services* s = cx.services()) s->usageStats.logEvent(event, event, value);
}

namespace {
// A URI scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(std::string_view link) {
    const std::size_t colon = link.find(':');
    // An empty link has no colon and leaves here, so link[0] below exists.
    if (colon == std::string_view::npos || colon == 0) return false;
    // The cast is needed because the cctype functions are undefined for negative char values.
    if (!std::isalpha(static_cast<unsigned char>(link[0]))) return false;
    for (char c : link.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}
}  // namespace

std::string linkAddress(dusk::Context& cx, std::string_view link) {
    // "policy/privacy.txt" has no colon and becomes a file URL under assetsDir; "market:x" passes
    // unchanged. A path with a drive letter, "C:/x", counts as having a scheme too.
    if (hasScheme(link)) return std::string(link);
    return dusk::fileUrl(cx.runtime().config().assetsDir / std::filesystem::path(link));
}

void openLink(dusk::Context& cx, std::string_view url) {
    if (dusk::Services* s = cx.services()) s->links.open(linkAddress(cx, url));
}

void show(dusk::GameObject* obj, bool on) {
    if (obj) obj->setActive(on);
}

dusk::GameObject* childAt(dusk::GameObject* panel, std::initializer_list<int> path) {
    return panel ? panel->childAt(path) : nullptr;
}

void setLabel(dusk::GameObject* panel, std::initializer_list<int> path, const std::string& text) {
    dusk::GameObject* obj = childAt(panel, path);
    auto* label = obj ? obj->getComponent<dusk::Text>() : nullptr;
    if (!label) {
        std::string where;
        // The path {0, 2} is logged as "0/2".
        for (int i : path) where += (where.empty() ? "" : "/") + std::to_string(i);
        dusk::Log::warning("No text label at " + (panel ? panel->path() : std::string("(none)")) +
                           " child " + where);
        return;
    }
    label->text = text;
}

void resumeTime(dusk::Context& cx) {
    cx.runtime().time().timeScale = 1.0f;
    dusk::Audio(cx).setPaused(false);
}

bool phoneBackPressed(dusk::Context& cx) {
    auto* input = cx.input();
    if (!input || input->platform() != dusk::Platform::Phone || !input->backPressed()) return false;
    // The back key then belongs to the ad on screen, which it closes.
    auto* ads = cx.services() ? cx.services()->adPresenter : nullptr;
    // With no services or no presenter there can be no ad to close, so the press counts.
    return !ads || ads->showing().kind == dusk::AdShowing::Kind::None;
}

}  // namespace duskline::screens
