// The save file: canonical text, digest, atomic write, and the checks on load.
#include "game/progress/save_data.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "engine/core/sha256.h"
#include "engine/ui_draw/notice_overlay.h"

namespace duskline {
namespace {

// The persistent object that carries the notice of unsaved progress.
constexpr const char* kNoticeName = "SaveNotice";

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

// Progress the file does not hold: after a failed write (until a write succeeds) or when
// the file could not be read (for the rest of the run: writing there would put these
// counters over progress the file may still hold). Loads take this record instead of the
// file, so nothing won in play is lost while the disk says no. One per save path.
struct Held {
    SaveData record;
    bool unreadable = false;
    std::string reason;     // what the notice says after "Progress cannot be saved: "
    std::string where;      // the folder, or the unreadable file
    std::string lastError;  // the failure last logged, so a repeat is not logged again
};

std::map<std::filesystem::path, Held>& heldRecords() {
    static std::map<std::filesystem::path, Held> held;
    return held;
}

Held* heldFor(const std::filesystem::path& path) {
    auto it = heldRecords().find(path);
    return it == heldRecords().end() ? nullptr : &it->second;
}

// The player's words for a failed write.
std::string writeReason(const dusk::WriteFailure& failure) {
    if (failure.step == dusk::WriteStep::CheckTarget && failure.error == EACCES)
        return "the save file is read-only";
    if (failure.step == dusk::WriteStep::CheckTarget && failure.error == EINVAL)
        return "the save file is not a regular file";
    const int error = failure.error;
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "the disk is full";
        case EROFS:
        case EACCES:
        case EPERM:
            return "the folder is read-only";
        case ENOENT:
        case ENOTDIR:
            return "the folder can not be found";
        default:
            return std::string("the disk reported an error (") + std::strerror(error) + ")";
    }
}

std::string folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

dusk::Runtime*& boundRuntime() {
    static dusk::Runtime* runtime = nullptr;
    return runtime;
}

// Puts the notice for `held` on screen, or takes it down (null).
void showNotice(const Held* held) {
    dusk::Runtime* rt = boundRuntime();
    if (!rt) return;
    if (held)
        dusk::NoticeOverlay::show(*rt, kNoticeName, "Progress cannot be saved: " + held->reason,
                                  held->where);
    else
        dusk::NoticeOverlay::show(*rt, kNoticeName, "", "");
}

SaveData countersOf(const SaveData& r) {
    return SaveData(r.Level1, r.Level2, r.Level3, r.Coins);
}

// A write of the save file failed: the record stays in memory, the player is told, and the
// failure is logged when it is new (a full disk retried at every save point says so once).
void holdAfterFailedWrite(const std::filesystem::path& path, const SaveData& record,
                          const std::string& error, const dusk::WriteFailure& failure) {
    Held& held = heldRecords()[path];
    held.record = countersOf(record);
    held.reason = writeReason(failure);
    held.where = folderOf(path);
    if (held.lastError != error) {
        dusk::Log::error("Saving progress failed: " + error +
                         "; the progress is kept in memory and saved at the next chance");
        held.lastError = error;
    }
    showNotice(&held);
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

// The file is there but can not be read (permissions, an I/O error, not a regular file):
// that is no edit. Play goes on with a new game in memory, the file is left alone, and it
// is not read again in this run (so it is reported once).
void keepUnreadable(const std::filesystem::path& path, const std::string& why) {
    dusk::Log::error("Save file unreadable: " + why + "; playing on with a new game in memory");
    SaveData::SetInstance();
    dusk::Log::warning("Progress is not saved to " + path.string() +
                       " in this run: it could not be read, and writing it would lose the "
                       "progress it may hold");
    Held& held = heldRecords()[path];
    held.record = SaveData();
    held.unreadable = true;
    held.reason = "the save file can not be read";
    held.where = path.string();
    showNotice(&held);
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

void SaveLoad::BindTo(dusk::Runtime* runtime) {
    boundRuntime() = runtime;
    dataFolder() = runtime ? runtime->config().dataDir : std::filesystem::path();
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
    Held* held = heldFor(path);
    if (held && held->unreadable) {  // said once, when the read failed
        held->record = countersOf(record);
        return;
    }
    dusk::WriteFailure failure;
    auto error = dusk::writeFileAtomic(path, serialise(record), &failure);
    // A failed folder sync comes after the rename: the new file is in place.
    if (error && failure.step != dusk::WriteStep::SyncFolder)
        return holdAfterFailedWrite(path, record, *error, failure);
    if (error) dusk::Log::error("Saving progress: " + *error);
    if (held) {
        dusk::Log::info("Progress saved again to " + path.string());
        heldRecords().erase(path);
        showNotice(nullptr);
    }
}

void SaveLoad::LoadProgress() {
    SaveData& record = currentRecord();
    const auto path = GetSavePath();
    // The file is behind the progress of this run: take the record in memory, and try the
    // write that failed once more (the disk may have room again).
    if (Held* held = heldFor(path)) {
        record = held->record;
        showNotice(held);
        if (!held->unreadable) SaveProgress();
        return;
    }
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
    if (!ec) {
        // No file any more: the next load starts a new game, whatever was held.
        if (heldRecords().erase(path)) showNotice(nullptr);
        return;
    }
    dusk::Log::error("Deleting the save file " + path.string() + " failed: " + ec.message());
    // The old progress is still in the file; the new game is what this run goes on with.
    if (Held* held = heldFor(path)) {
        held->record = SaveData();
    } else {
        holdAfterFailedWrite(path, SaveData(),
                             "could not delete " + path.string() + ": " + ec.message(),
                             {dusk::WriteStep::Rename, ec.value()});
    }
}

void SaveLoad::ForgetHeldProgress() {
    heldRecords().clear();
}

}  // namespace duskline
