// The records a level designer fills in a play scene: levels, spawns, objectives, rewards,
// characters, sounds, loss reasons and the panels the level controller switches. Data only;
// the controllers check them as they use them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/assets.h"
#include "engine/core/fields.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/ui/control_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"
#include "game/level/scenes.h"

namespace duskline {

using ObjectRef = dusk::Ref<dusk::GameObject>;

// A character and where it starts. `SpawnPoint` is a placement: the object's world
// position and rotation.
struct PlayerSpawn {
    std::int32_t PlayerIndex = 0;  // index into the controller's Players
    ObjectRef SpawnPoint;

    void fields(dusk::FieldVisitor& v) {
        v("PlayerIndex", PlayerIndex);
        v("SpawnPoint", SpawnPoint);
    }
};

// An object moved to its spawn point by the controllers that initialise their level.
struct ItemSpawner {
    ObjectRef Item;
    ObjectRef SpawnPoint;

    void fields(dusk::FieldVisitor& v) {
        v("Item", Item);
        v("SpawnPoint", SpawnPoint);
    }
};

struct Objectives_Info {
    ObjectRef FinishPoint;  // marker shown while the objective is current; may be empty
    std::string Instruction;
    std::string MissionStatement;

    void fields(dusk::FieldVisitor& v) {
        v("FinishPoint", FinishPoint);
        v("Instruction", Instruction);
        v("MissionStatement", MissionStatement);
    }
};

struct Reward_Info {
    RewardTypes RewardType = RewardTypes::Coins;
    std::int32_t RewardAmount = 0;

    void fields(dusk::FieldVisitor& v) {
        v("RewardType", RewardType);
        v("RewardAmount", RewardAmount);
    }
};

// A reward window: percent of the time limit left at the end, both bounds inclusive.
struct Reward_Data {
    std::int32_t MinTime = 0;
    std::int32_t MaxTime = 0;
    std::vector<Reward_Info> RewardInfo;

    void fields(dusk::FieldVisitor& v) {
        v("MinTime", MinTime);
        v("MaxTime", MaxTime);
        v("RewardInfo", RewardInfo);
    }
};

struct Level_Data {
    ObjectRef LevelObject;  // root of the level's own content
    PlayerSpawn PrimaryPlayer;
    bool EnableSecondarySpawns = false;
    std::vector<PlayerSpawn> SecondaryPlayers;
    std::vector<ItemSpawner> Items;
    std::vector<Objectives_Info> Objectives;
    bool isTimeBased = false;
    std::int32_t Minutes = 0;
    std::int32_t Seconds = 0;
    bool GiveReward = false;
    std::vector<Reward_Data> RewardLevels;

    // Minutes × 60 + Seconds.
    std::int32_t timeLimit() const { return Minutes * 60 + Seconds; }

    void fields(dusk::FieldVisitor& v) {
        v("LevelObject", LevelObject);
        v("PrimaryPlayer", PrimaryPlayer);
        v("EnableSecondarySpawns", EnableSecondarySpawns);
        v("SecondaryPlayers", SecondaryPlayers);
        v("Items", Items);
        v("Objectives", Objectives);
        v("isTimeBased", isTimeBased);
        v("Minutes", Minutes);
        v("Seconds", Seconds);
        v("GiveReward", GiveReward);
        v("RewardLevels", RewardLevels);
    }
};

// A character the player can control; its first child carries the look rotator.
struct Player_Attributes {
    ObjectRef PlayerObject;
    dusk::Ref<dusk::ControlGroup> PlayerControls;

    void fields(dusk::FieldVisitor& v) {
        v("PlayerObject", PlayerObject);
        v("PlayerControls", PlayerControls);
    }
};

struct SFX_Objects {
    std::vector<ObjectRef> BGMusicLoops;  // deactivated when the level ends
    dusk::AssetRef<dusk::AudioClip> LevelCompleteSFX;
    dusk::AssetRef<dusk::AudioClip> LevelFailedSFX;
    ObjectRef CountDown;  // on in the last 15 seconds of a timed level

    void fields(dusk::FieldVisitor& v) {
        v("BGMusicLoops", BGMusicLoops);
        v("LevelCompleteSFX", LevelCompleteSFX);
        v("LevelFailedSFX", LevelFailedSFX);
        v("CountDown", CountDown);
    }
};

// A reason for losing, by the index the loss report gives.
struct GameOver {
    dusk::AssetRef<dusk::Sprite> Icon;
    std::string Reason;

    void fields(dusk::FieldVisitor& v) {
        v("Icon", Icon);
        v("Reason", Reason);
    }
};

// The panels and texts of a play scene that the level controller switches.
struct Game_Dialogues {
    ObjectRef LevelComplete;
    ObjectRef FinalComplete;
    ObjectRef LevelFailed;
    ObjectRef ReasonObject;
    dusk::Ref<dusk::Image> GameOverLogo;
    dusk::Ref<dusk::Text> GameOverText;
    ObjectRef GameExit;
    ObjectRef PauseMenu;
    ObjectRef HelpScreen;
    ObjectRef LoadingScreen;
    ObjectRef Timer;
    dusk::Ref<dusk::Text> Timer_txt;
    dusk::Ref<dusk::Text> InstructionText;
    ObjectRef MissionStatement;  // its first child carries the statement's text

    void fields(dusk::FieldVisitor& v) {
        v("LevelComplete", LevelComplete);
        v("FinalComplete", FinalComplete);
        v("LevelFailed", LevelFailed);
        v("ReasonObject", ReasonObject);
        v("GameOverLogo", GameOverLogo);
        v("GameOverText", GameOverText);
        v("GameExit", GameExit);
        v("PauseMenu", PauseMenu);
        v("HelpScreen", HelpScreen);
        v("LoadingScreen", LoadingScreen);
        v("Timer", Timer);
        v("Timer_txt", Timer_txt);
        v("InstructionText", InstructionText);
        v("MissionStatement", MissionStatement);
    }
};

}  // namespace duskline
