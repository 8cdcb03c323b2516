// Asset kinds and the per-folder cache.
#include "engine/core/assets.h"

#include <algorithm>
#include <string_view>

#include "engine/core/files.h"

namespace dusk {
namespace {

// Resolves asset names to files and loads each asset through the loader registered for its kind.
// The table of kinds is shared by the whole process, while each database has its own root folder
// and cache. A load tries the cache first, then passes the root and name to the loader, so a kind
// must be registered before its first load.
struct Kind {
    AssetDatabase::Loader loader;
    AssetDatabase::Lister lister;
};

// Built on first use, so static initialisers in other source files can register kinds in any
// order.
std::map<std::string, Kind>& kinds() {
    static std::map<std::string, Kind> k;
    return k;
}

}  // namespace

bool assetFile(const std::filesystem::path& root, const std::string& kindFolder,
               const std::string& name, const std::string& extension, std::filesystem::path& file,
               std::string& error) {
    bool ok = !name.empty() && name.front() != '/' && name.find('\\') == std::string::npos;
    // Running on to at == size catches a trailing slash: "a/" gives "a", then an empty part at 2,
    // and is refused.
    for (std::size_t at = 0; ok && at <= name.size();) {
        std::size_t end = std::min(name.find('/', at), name.size());
        std::string_view part(name.data() + at, end - at);
        ok = !part.empty() && part != "." && part != "..";
        at = end + 1;
    }
    if (!ok) {
        error = "bad name: a '/'-separated path below " + kindFolder + "/, without \".\" or \"..\"";
        return false;
    }
    file = root / kindFolder / (name + extension);
    return true;
}

std::optional<std::string> readAssetFile(const std::filesystem::path& root,
                                         const std::string& kindFolder, const std::string& name,
                                         const std::string& extension, std::uintmax_t maxBytes,
                                         std::filesystem::path& file, std::string& error) {
    if (!assetFile(root, kindFolder, name, extension, file, error)) return std::nullopt;
    std::error_code ec;
    // With an error code this does not throw; a failed query counts as a missing file.
    if (!std::filesystem::exists(file, ec)) {
        error = "no file " + file.string();
        return std::nullopt;
    }
    return readFile(file, &error, maxBytes);
}

std::vector<std::string> listAssetFiles(const std::filesystem::path& root,
                                        const std::string& kindFolder, const std::string& subfolder,
                                        const std::string& extension) {
    const std::filesystem::path base = root / kindFolder;
    std::vector<std::string> names;
    std::filesystem::path dir = base;
    if (!subfolder.empty()) {
        std::filesystem::path probe;
        std::string error;
        // A refused subfolder gives an empty list, and its error text is dropped.
        if (!assetFile(root, kindFolder, subfolder, "", probe, error)) return names;
        dir = probe;
    }
    std::error_code ec;
    // A folder that can not be opened sets ec, so the list comes back empty.
    for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        // By the end of the name, so that two-part extensions (".skin.json") work too.
        const std::string rel = it->path().lexically_relative(base).generic_string();
        // The size test keeps the subtraction from wrapping and drops a file named only ".png".
        // For "ui/win.png" the comparison starts at 10 - 4 = 6, leaving "ui/win".
        if (!it->is_regular_file(ec) || rel.size() <= extension.size() ||
            rel.compare(rel.size() - extension.size(), extension.size(), extension) != 0)
            continue;
        names.push_back(rel.substr(0, rel.size() - extension.size()));
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void AssetDatabase::registerKind(const std::string& kind, Loader loader, Lister lister) {
    // Registering a kind again replaces its loader, but assets already cached stay.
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
        // Failures are not cached, so the next load tries the file again.
        return nullptr;
    }
    asset->name = name;
    cache_[key] = asset;
    return asset;
}

std::vector<std::string> AssetDatabase::list(const std::string& kind, const std::string& folder) {
    auto k = kinds().find(kind);
    // Calling an empty std::function would throw, so a kind without a lister lists nothing.
    if (k == kinds().end() || !k->second.lister) return {};
    return k->second.lister(root_, folder);
}

}  // namespace dusk
