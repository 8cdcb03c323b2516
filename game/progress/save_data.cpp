// The save file: canonical text, digest, atomic write, and the checks on load.
#include "game/progress/save_data.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/core/sha256.h"

namespace duskline {
namespace {

std::shared_ptr<SaveData>& slot() {
    static std::shared_ptr<SaveData> current;
    return current;
}

// The current record; a caller that skipped making one gets a fresh one rather than a
// crash, and the slip is logged.
SaveData& currentRecord() {
    if (!slot()) {
        dusk::Log::error("Save data used before a record was made: starting from a new one");
        SaveData::SetInstance();
    }
    return *slot();
}

// Why the file's text is no JSON object, or nullopt when it is one. Member types (whole
// 32-bit counters, a text digest) are checked by the record reader.
std::optional<std::string> notAnObject(const std::string& text, nlohmann::ordered_json& parsed) {
    parsed = nlohmann::ordered_json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return "not valid JSON";
    if (!parsed.is_object()) return "not a JSON object";
    return std::nullopt;
}

// Paths whose file could not be read in this run: writing there would put defaults over
// progress that may still be intact, so no save goes there until the next start.
std::set<std::filesystem::path>& unreadablePaths() {
    static std::set<std::filesystem::path> paths;
    return paths;
}

// The defaults, written by the atomic write alone: a kill at any moment leaves either the
// old file or the new one, never no file.
void writeDefaults() {
    SaveData::SetInstance();
    SaveLoad::SaveProgress();
}

void resetModified(const std::filesystem::path& path) {
    writeDefaults();
    dusk::Log::warning("Save file modification detected, Resetting your progress !");
    dusk::Log::info("Game Load Successful --> " + path.string());
}

// The file is there but can not be read (permissions, an I/O error): that is no edit.
// Play goes on with the defaults in memory and the file is left alone.
void keepUnreadable(const std::filesystem::path& path, const std::string& why) {
    dusk::Log::error("Save file unreadable: " + why + "; playing on with a new game in memory");
    SaveData::SetInstance();
    if (unreadablePaths().insert(path).second)
        dusk::Log::warning("Progress is not saved to " + path.string() +
                           " in this run: it could not be read, and writing it would lose the "
                           "progress it may hold");
}

}  // namespace

std::shared_ptr<SaveData> SaveData::Instance() {
    return slot();
}

std::shared_ptr<SaveData> SaveData::SetInstance() {
    return SetInstance(SaveData());
}

std::shared_ptr<SaveData> SaveData::SetInstance(SaveData record) {
    slot() = std::make_shared<SaveData>(std::move(record));
    return slot();
}

void SaveData::ClearInstance() {
    slot().reset();
}

namespace {
// The save operations are static, called from menus and tests with no object at hand: the
// folder is handed to them when the game's runtime is made.
std::filesystem::path& dataFolder() {
    static std::filesystem::path folder;
    return folder;
}
}  // namespace

void SaveLoad::SetDataFolder(std::filesystem::path folder) {
    dataFolder() = std::move(folder);
}

std::filesystem::path SaveLoad::GetSavePath() {
    return dataFolder() / kFileName;
}

SaveData SaveLoad::SaveObjectCreator() {
    const SaveData& r = currentRecord();
    return SaveData(r.Level1, r.Level2, r.Level3, r.Coins);
}

std::string SaveLoad::serialise(SaveData& record) {
    return dusk::toJson(record).dump(4);
}

std::string SaveLoad::SaveObjectJSON() {
    SaveData copy = SaveObjectCreator();
    return serialise(copy);
}

std::string SaveLoad::HashGenerator(const std::string& saveContent) {
    return dusk::sha256Hex(saveContent);
}

SaveData& SaveLoad::EnsureLoaded() {
    if (!SaveData::Instance()) {
        SaveData::SetInstance();
        LoadProgress();
    }
    return *SaveData::Instance();
}

void SaveLoad::SaveProgress() {
    // Writing a record nobody loaded would put defaults over the stored progress.
    if (!SaveData::Instance()) {
        dusk::Log::error("Saving progress skipped: no save record was loaded (" +
                         GetSavePath().string() + " is kept)");
        return;
    }
    SaveData& record = *SaveData::Instance();
    record.hashOfSaveData = HashGenerator(SaveObjectJSON());
    const auto path = GetSavePath();
    if (unreadablePaths().count(path)) return;  // said once, when the read failed
    if (auto error = dusk::writeFileAtomic(path, serialise(record)))
        dusk::Log::error("Saving progress failed: " + *error);
}

void SaveLoad::LoadProgress() {
    SaveData& record = currentRecord();
    const auto path = GetSavePath();
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    if (ec) return keepUnreadable(path, "can not check " + path.string() + ": " + ec.message());
    if (!exists) {
        dusk::Log::info("New Game Creation Successful --> " + path.string());
        SaveProgress();
        return;
    }

    std::string readError;
    dusk::ReadFailure failure = dusk::ReadFailure::None;
    auto text = dusk::readFile(path, &readError, dusk::kMaxSaveFileBytes, &failure);
    if (failure == dusk::ReadFailure::TooLarge) {
        dusk::Log::error("Save file " + readError);
        return resetModified(path);
    }
    if (!text) return keepUnreadable(path, readError);
    nlohmann::ordered_json parsed;
    if (auto why = notAnObject(*text, parsed)) {
        dusk::Log::error("Save file " + path.string() + " is damaged: " + *why);
        return resetModified(path);
    }
    auto errors = dusk::fromJson(parsed, record);
    if (!errors.empty()) {
        dusk::Log::error("Save file " + path.string() + " is damaged: " + errors.front());
        return resetModified(path);
    }
    if (HashGenerator(SaveObjectJSON()) != record.hashOfSaveData) return resetModified(path);
    dusk::Log::info("Game Load Successful --> " + path.string());
}

void SaveLoad::ResetProgress() {
    dusk::Log::info("New Game Creation Successful --> " + GetSavePath().string());
    writeDefaults();
}

void SaveLoad::DeleteProgress() {
    const auto path = GetSavePath();
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec)
        dusk::Log::error("Deleting the save file " + path.string() + " failed: " + ec.message());
}

}  // namespace duskline
