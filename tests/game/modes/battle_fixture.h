// A runtime with the game's components, a fresh game state and save record, recording
// services, and a team-battle controller in a scene named "BoxP5" built in code with the
// panels, score boxes and voice set it writes into. Voices are read back from the log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "game/level/game_controller1.h"
#include "game/modes/game_controller.h"
#include "tests/support/game_fixture.h"

namespace duskline::test {

class BattleTest : public GameTest, protected RecordedServices {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        install(*rt);
    }

    dusk::GameObject* textObject(const char* name, dusk::GameObject* parent) {
        dusk::GameObject* o = scene->createObject(name, parent);
        o->addComponent<dusk::Text>();
        return o;
    }
    // Child 0: four figure rows, two spacers, the rank bar (fill image, label); child 1:
    // four ally rows and the player's row; each row's child 0 carries the text.
    dusk::GameObject* resultPanel(const char* name) {
        dusk::GameObject* panel = scene->createObject(name);
        dusk::GameObject* figures = scene->createObject("Figures", panel);
        for (int i = 0; i < 4; ++i) textObject("Value", scene->createObject("Row", figures));
        scene->createObject("Title", figures);
        scene->createObject("Note", figures);
        dusk::GameObject* rank = scene->createObject("Rank", figures);
        dusk::GameObject* bar = scene->createObject("Bar", rank);
        auto* fill = scene->createObject("Fill", bar)->addComponent<dusk::Image>();
        fill->fillEnabled = true;
        textObject("Number", scene->createObject("Label", rank));
        dusk::GameObject* team = scene->createObject("Team", panel);
        for (int i = 0; i < 5; ++i) textObject("Kills", scene->createObject("Row", team));
        panel->setActive(false);
        return panel;
    }

    // The battle scene with its controller; the battle starts at the first frame.
    GameController& battle(int killTarget, const char* sceneName = "BoxP5") {
        scene = &rt->createEmptyScene(sceneName);
        gm().pvpCounter = killTarget;
        services.clearCalls();
        won = resultPanel("LevelComplete");
        lost = resultPanel("LevelFailed");
        dusk::GameObject* ekill = scene->createObject("Ekill");
        textObject("Text", ekill);
        dusk::GameObject* pkill = scene->createObject("Pkill");
        textObject("Text", pkill);
        dusk::GameObject* voiceSet = scene->createObject("Voices");
        for (int i = 0; i < 11; ++i)
            scene->createObject("Voice" + std::to_string(i), voiceSet)
                ->addComponent<dusk::AudioSource>()
                ->playOnAwake = false;
        team1 = scene->createObject("Team1");
        team2 = scene->createObject("Team2");
        killsHud = scene->createObject("Kills");
        ending = scene->createObject("Ending");
        ending->setActive(false);
        dusk::Log::clearLines();
        dusk::GameObject* holder = scene->createObject("GameContoller");
        holder->tag = "GameController";
        GameController* c = holder->addComponent<GameController>();
        c->Game_Elements.LevelComplete = won;
        c->Game_Elements.LevelFailed = lost;
        c->Ekill = ekill;
        c->Pkill = pkill;
        c->voices = voiceSet;
        c->team1 = team1;
        c->team2 = team2;
        c->kills = killsHud;
        c->Ending = ending;
        c->GameWinDelay = 1.0f;
        c->GameLooseDelay = 1.0f;
        return *c;
    }

    std::vector<int> voicesPlayed() {
        std::vector<int> out;
        for (const auto& l : dusk::Log::lines())
            if (l.text.rfind("voice ", 0) == 0) out.push_back(std::stoi(l.text.substr(6)));
        return out;
    }
    std::string text(dusk::GameObject* panel, std::initializer_list<int> path) {
        dusk::Text* t = textAt(panel, path);
        return t ? t->text : "<none>";
    }
    float barFill(dusk::GameObject* panel) {
        dusk::GameObject* o = panel->childAt({0, 6, 0, 0});
        return o->getComponent<dusk::Image>()->fillAmount();
    }
    dusk::GameObject *won = nullptr, *lost = nullptr, *team1 = nullptr, *team2 = nullptr,
                     *killsHud = nullptr, *ending = nullptr;
};

}  // namespace duskline::test
