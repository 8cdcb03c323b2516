// The policy reader.
#include "game/frontend/policy_reader.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "game/frontend/screen_support.h"
#include "game/frontend/splash_screen.h"

namespace duskline {

using namespace screens;

void PolicyReader::declareMessages(dusk::MessageTable& t) {
    t.on("OpenInBrowser", &PolicyReader::OpenInBrowser);
    t.on("Close", &PolicyReader::Close);
}

std::string PolicyReader::file() const {
    return File.empty() ? kPrivacyPolicyFile : File;
}

// Read when first shown, so that a screen whose player never opens it reads nothing.
void PolicyReader::onEnable() {
    if (loaded_) return;
    // Set before the read, so a failed attempt is not repeated on the next showing and its message
    // stays in the view.
    loaded_ = true;
    dusk::ScrollView* view = View.get();
    if (!view) {
        dusk::Log::error("Policy reader at " + gameObject()->path() + ": no scroll view set");
        return;
    }
    const auto path = runtime().config().assetsDir / file();
    std::string error;
    // An empty result means the read failed, with the reason in error. kMaxBytes is passed as the
    // limit on what is read.
    if (auto text = dusk::readFile(path, &error, kMaxBytes)) {
        view->setText(*text);
        return;
    }
    dusk::Log::error("Privacy policy can not be read: " + error);
    view->setText("The policy file " + path.string() +
                  " could not be read. In short: Duskline keeps your progress, settings and a "
                  "usage log on this device only and sends nothing anywhere.");
}

void PolicyReader::update() {
    if (CloseOnBack && phoneBackPressed(context())) Close();
}

void PolicyReader::OpenInBrowser() {
    // Uses the same file() as the reader, so both show the same policy.
    openLink(context(), file());
}

void PolicyReader::Close() {
    // Only hides the object. The text stays in the view, and showing it again stops at the loaded_
    // test in onEnable.
    show(gameObject(), false);
}

}  // namespace duskline
