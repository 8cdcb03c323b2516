// The context's ways into the runtime, and the installers run on each new one.
#include "engine/core/context.h"

#include "engine/core/runtime.h"

namespace dusk {

Time& Context::time() const {
    return runtime_->time();
}
PrefStore& Context::prefs() const {
    return runtime_->prefs();
}
Random& Context::random() const {
    return runtime_->random();
}
AssetDatabase& Context::assets() const {
    return runtime_->assets();
}

namespace {
// Registered at start-up like the components: a table of set-up steps, not runtime state.
std::vector<Context::Installer>& installers() {
    static std::vector<Context::Installer> list;
    return list;
}
}  // namespace

void Context::registerInstaller(Installer installer) {
    installers().push_back(std::move(installer));
}

void Context::runInstallers() {
    for (const Installer& install : installers()) install(*this);
}

Context::~Context() {
    // Last kept, first gone: a later part may refer to an earlier one.
    while (!kept_.empty()) kept_.pop_back();
}

}  // namespace dusk
