#!/usr/bin/env python3
"""Writes the four menu scenes (SplashScreen, MainMenu, LevelSelection, PlayerSelection) and
the settings panel prefab from their layouts in this folder:

    python3 tools/screens/make_screens.py            (into assets/)

Every layout is anchored (corners, edges or centre), so the screens read at 16:9 and on wide
19.5:9 phone screens; change a layout here and run this again rather than editing the JSON.
"""
import os
import sys
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import level_selection, main_menu, player_selection, settings_panel, splash_screen

assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets")
for m in (splash_screen, main_menu, level_selection, player_selection, settings_panel):
    m.main(assets)
print("wrote the menu scenes and the settings panel into", os.path.normpath(assets))
