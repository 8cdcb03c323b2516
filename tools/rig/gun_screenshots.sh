#!/bin/sh
# Screenshots of every gun at the hip, aimed, reloading, drawn, thrown (grenade) and
# striking (knife), in a battle scene and the story scene, under Xvfb; one contact sheet
# per scene. Look at them after changing a gun's model, sights or poses:
#
#     tools/rig/gun_screenshots.sh [OUT_DIR]     (default build/gun-shots)
#
# Needs a build in build/ and xvfb-run; with ImageMagick's montage (imagemagick, not among
# the build's packages) it also makes the contact sheets.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/gun-shots}
game=$root/build/app/duskline
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

shot() { # scene gun pose seconds script-lines
    scene=$1 gun=$2 pose=$3 seconds=$4
    printf '%b' "$5" > "$data/input.txt"
    xvfb-run -a -s "-screen 0 1280x720x24" "$game" --screenshot "$out/$scene-$gun-$pose.png" \
        --scene "$scene" --guns "$gun,$(( (gun + 1) % 7 ))" --seconds "$seconds" \
        --input "$data/input.txt" --data-dir "$data" --platform desktop > "$data/log.txt" 2>&1 ||
        { cat "$data/log.txt"; exit 1; }
}

for scene in BoxP5 NightSurvival; do
    # The story scene opens on a mission statement: confirm it first.
    lead=0 confirm=""
    if [ "$scene" = NightSurvival ]; then
        lead=2
        confirm="1.2 click Canvas/MissionStatement/Confirm\n1.6 click Canvas/MissionStatement/Confirm\n"
    fi
    at() { awk -v a="$lead" -v b="$1" 'BEGIN { print a + b }'; }
    for gun in 0 1 2 3 4 5 6; do
        shot $scene $gun hip "$(at 2)" "$confirm"
        shot $scene $gun aim "$(at 2.5)" "$confirm$(at 0.5) press Aim\n"
        shot $scene $gun fire "$(at 1.55)" "$confirm$(at 1.5) press Fire1\n"
        shot $scene $gun reload "$(at 1.75)" "$confirm$(at 0.5) press Fire1\n$(at 0.55) release Fire1\n$(at 1.2) press Reload\n"
        shot $scene $gun draw "$(at 1.15)" "$confirm$(at 0.9) press SwitchWeapon\n$(at 0.95) release SwitchWeapon\n$(at 1.0) press SwitchWeapon\n$(at 1.05) release SwitchWeapon\n"
        shot $scene $gun run "$(at 2)" "$confirm$(at 0.5) press Fire2\n$(at 0.5) axis Vertical 1\n"
    done
    shot $scene 0 grenade "$(at 1.8)" "$confirm$(at 1.5) press ThrowGrenade\n"
    shot $scene 0 melee "$(at 1.7)" "$confirm$(at 1.5) press Melee\n"
    if command -v montage > /dev/null; then
        montage "$out/$scene"-*.png -tile 6x -geometry 426x240+2+2 "$out/$scene-sheet.png"
        echo "wrote $out/$scene-sheet.png"
    else
        echo "wrote $out/$scene-*.png (no montage for a contact sheet)"
    fi
done
