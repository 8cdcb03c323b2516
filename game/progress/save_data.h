// The progress record (rank, story progress, coins) and the save file that keeps it between
// runs, guarded by a SHA-256 digest so that a hand-edited file resets the progress.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/fields.h"

namespace dusk {
class Runtime;
}

namespace duskline {

class SaveData {
  public:
    SaveData() = default;
    SaveData(std::int32_t level1, std::int32_t level2, std::int32_t level3, std::int32_t coins)
        : Level1(level1), Level2(level2), Level3(level3), Coins(coins) {}

    std::int32_t Level1 = 1;  // team-battle rank
    std::int32_t Level2 = 1;  // highest open story level
    std::int32_t Level3 = 1;  // progress of the third level-controller variant
    std::int32_t Coins = 0;
    std::string hashOfSaveData;  // 64 lowercase hex digits

    // Field order is member order in the file.
    void fields(dusk::FieldVisitor& v) {
        v("Level1", Level1);
        v("Level2", Level2);
        v("Level3", Level3);
        v("Coins", Coins);
        v("hashOfSaveData", hashOfSaveData);
    }

    // The current record; nullptr before any screen made one. Replaced, never reset in
    // place: holders of an older record keep a record that is no longer saved.
    static std::shared_ptr<SaveData> Instance();
    // Makes a new default record, or `record`, the current one and returns it.
    static std::shared_ptr<SaveData> SetInstance();
    static std::shared_ptr<SaveData> SetInstance(SaveData record);
    static void ClearInstance();
};

// Stateless operations on the save file. Everything runs on the main thread; failures are
// logged and the game goes on.
class SaveLoad {
  public:
    static constexpr const char* kFileName = "SavedGame.json";

    // SavedGame.json in the data folder of the runtime the game plays in.
    static std::filesystem::path GetSavePath();
    // The runtime the game plays in: its data folder holds the file and its screen shows
    // the notice of progress that can not be saved. Set when the game's runtime is made,
    // cleared (null) when it goes (see GameManager::PlayIn); without one, the file name
    // alone and no notice.
    static void BindTo(dusk::Runtime* runtime);
    // A copy of the current record's counters with an empty digest.
    static SaveData SaveObjectCreator();
    // The canonical text the digest is taken of.
    static std::string SaveObjectJSON();
    // SHA-256 of the text as 64 lowercase hex digits.
    static std::string HashGenerator(const std::string& saveContent);
    // Writes the current record with its digest (atomically: a failed write keeps the old
    // file whole). When the write fails (a full disk, a read-only folder) the record is held
    // in memory, the screen says that progress can not be saved, and each later save point
    // tries again; the first write that works takes the notice down.
    static void SaveProgress();
    // Reads the file into the current record and checks its digest; starts a new game when
    // there is no file, resets the progress when the file was modified or is damaged. While
    // a record is held in memory (a write failed, or the file could not be read) the record
    // is taken from there instead, and a failed write is tried again. A file that exists but
    // can not be read (or is no regular file) is reported once and left alone: play goes on
    // with a new game in memory and nothing is saved over that file for the rest of the run.
    static void LoadProgress();
    // A new game: a fresh default record made current and written over the file in one
    // atomic step (no delete first, so a kill in between can not leave no save at all).
    static void ResetProgress();
    static void DeleteProgress();
    // Drops every record held in memory, as a new run would start (tests, the fuzzer).
    static void ForgetHeldProgress();
    // The current record; when no screen made one yet, a new one loaded from the file.
    static SaveData& EnsureLoaded();

    // The text written for `record`: indented JSON, members in field order.
    static std::string serialise(SaveData& record);
};

}  // namespace duskline
