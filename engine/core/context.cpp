// The context's ways into the runtime.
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

}  // namespace dusk
