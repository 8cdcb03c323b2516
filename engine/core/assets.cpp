// Asset kinds and the per-folder cache.
#include "engine/core/assets.h"

namespace dusk {
namespace {

struct Kind {
    AssetDatabase::Loader loader;
    AssetDatabase::Lister lister;
};

std::map<std::string, Kind>& kinds() {
    static std::map<std::string, Kind> k;
    return k;
}

}  // namespace

void AssetDatabase::registerKind(const std::string& kind, Loader loader, Lister lister) {
    kinds()[kind] = {std::move(loader), std::move(lister)};
}

bool AssetDatabase::hasKind(const std::string& kind) {
    return kinds().count(kind) > 0;
}

std::shared_ptr<const Asset> AssetDatabase::load(const std::string& kind, const std::string& name,
                                                 std::string& error) {
    auto key = std::make_pair(kind, name);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    auto k = kinds().find(kind);
    if (k == kinds().end()) {
        error = "unknown asset kind " + kind;
        return nullptr;
    }
    auto asset = k->second.loader(root_, name, error);
    if (!asset) {
        if (error.empty()) error = "missing " + kind + " asset \"" + name + "\"";
        return nullptr;
    }
    asset->name = name;
    cache_[key] = asset;
    return asset;
}

std::vector<std::string> AssetDatabase::list(const std::string& kind, const std::string& folder) {
    auto k = kinds().find(kind);
    if (k == kinds().end() || !k->second.lister) return {};
    return k->second.lister(root_, folder);
}

}  // namespace dusk
