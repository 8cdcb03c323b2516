// Assets referenced by name from scene files (clips, sprites, meshes, prefabs). Each layer
// registers a loader for its kind; the database caches what it loaded, per asset folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dusk {

class Asset {
  public:
    virtual ~Asset() = default;
    std::string name;  // the name scene files use, e.g. "sounds/win" or "win"
};

class AssetRefBase {
  public:
    virtual ~AssetRefBase() = default;
    virtual const char* kind() const = 0;
    const std::string& name() const { return name_; }
    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    void set(std::string name, std::shared_ptr<const Asset> asset) {
        name_ = std::move(name);
        asset_ = std::move(asset);
    }
    void clear() { set({}, nullptr); }
    bool empty() const { return asset_ == nullptr; }

  private:
    std::string name_;
    std::shared_ptr<const Asset> asset_;
};

// T must have `static constexpr const char* assetKind`.
template <class T>
class AssetRef : public AssetRefBase {
  public:
    AssetRef() = default;
    AssetRef(std::shared_ptr<const T> a) {
        if (a) set(a->name, a);
    }
    const char* kind() const override { return T::assetKind; }
    const T* get() const { return static_cast<const T*>(asset().get()); }
    const T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
};

// Asset files of one kind live under a folder of the asset root (textures/, sounds/), named
// by '/'-separated paths without the extension. A name that could leave that folder (empty
// parts, ".", "..", a leading '/', a backslash) is refused with `error` set.
bool assetFile(const std::filesystem::path& root, const std::string& kindFolder,
               const std::string& name, const std::string& extension, std::filesystem::path& file,
               std::string& error);
// The text of the asset's file (found as assetFile finds it, into `file`), read as every data
// file is: a regular file only, opened without blocking, at most `maxBytes`. nullopt with
// `error` naming the file (or the name) when it is missing or can not be read.
std::optional<std::string> readAssetFile(const std::filesystem::path& root,
                                         const std::string& kindFolder, const std::string& name,
                                         const std::string& extension, std::uintmax_t maxBytes,
                                         std::filesystem::path& file, std::string& error);
// The names of the kind's files under `subfolder` (empty: all), sub-folders included, sorted.
std::vector<std::string> listAssetFiles(const std::filesystem::path& root,
                                        const std::string& kindFolder, const std::string& subfolder,
                                        const std::string& extension);

class AssetDatabase {
  public:
    // A loader gets the asset folder and the name; it returns the asset or sets `error`.
    using Loader = std::function<std::shared_ptr<Asset>(
        const std::filesystem::path& root, const std::string& name, std::string& error)>;
    // Lists the names of all assets of the kind under a sub-folder (for "all sprites in X").
    using Lister = std::function<std::vector<std::string>(const std::filesystem::path& root,
                                                          const std::string& folder)>;

    static void registerKind(const std::string& kind, Loader loader, Lister lister = {});
    static bool hasKind(const std::string& kind);

    explicit AssetDatabase(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& root() const { return root_; }

    // Cached; nullptr with `error` naming the asset when it can not be loaded.
    std::shared_ptr<const Asset> load(const std::string& kind, const std::string& name,
                                      std::string& error);
    template <class T>
    std::shared_ptr<const T> load(const std::string& name, std::string& error) {
        return std::static_pointer_cast<const T>(load(T::assetKind, name, error));
    }
    template <class T>
    std::vector<std::shared_ptr<const T>> loadAll(const std::string& folder) {
        std::vector<std::shared_ptr<const T>> out;
        for (auto& n : list(T::assetKind, folder)) {
            std::string err;
            if (auto a = load<T>(n, err)) out.push_back(a);
        }
        return out;
    }
    std::vector<std::string> list(const std::string& kind, const std::string& folder);

  private:
    std::filesystem::path root_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const Asset>> cache_;
};

}  // namespace dusk
