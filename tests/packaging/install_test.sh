#!/usr/bin/env bash
# The Debian package as a player gets it: made by CPack from the build, unpacked into a
# temporary root, its menu entry, metainfo and man page checked, the game started from the
# menu entry's command line headless (finding its assets in the unpacked share/duskline, its
# player data in the player's own folder, writing nothing into the install), then removed,
# leaving nothing behind.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/duskline-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install_test: FAILED: $*" >&2
  exit 1
}
app_id=org.duskline.Duskline

# The package, made in a folder of its own so the build's own stays as it is.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack did not make the package"; }
deb=$(ls "$work"/cpack/duskline_*.deb)
echo "install_test: made $(basename "$deb") ($(($(stat -c %s "$deb") / 1048576)) MB)"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libbullet libsdl2 libopenal1 fonts-dejavu-core; do
  [[ $depends == *"$lib"* ]] || fail "the package does not depend on $lib: $depends"
done
# apt can resolve every dependency (a simulation: nothing is installed).
if command -v apt-get >/dev/null; then
  apt-get install -s -q "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt can not install the package"; }
fi

# Unpacked into a temporary root, where the game goes on a Linux system.
root="$work/root"
dpkg-deb -x "$deb" "$root"
for f in usr/games/duskline usr/games/duskline-window usr/share/duskline/scenes/NightSurvival.json \
  usr/share/applications/$app_id.desktop usr/share/metainfo/$app_id.metainfo.xml \
  usr/share/icons/hicolor/256x256/apps/$app_id.png usr/share/icons/hicolor/48x48/apps/$app_id.png \
  usr/share/man/man6/duskline.6; do
  [ -e "$root/$f" ] || fail "the package has no /$f"
done
desktop-file-validate "$root/usr/share/applications/$app_id.desktop" || fail "the menu entry is not valid"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log"; fail "the metainfo does not validate"; }
file "$root/usr/share/icons/hicolor/256x256/apps/$app_id.png" | grep -q 'PNG image data, 256 x 256' ||
  fail "the icon is not a 256 x 256 PNG"
man -l "$root/usr/share/man/man6/duskline.6" 2>/dev/null | grep -q -- '--headless' ||
  fail "the man page does not list --headless"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop" || fail "the menu entry names another icon"

# The menu entry's command, found on the installed PATH, run headless by a player whose home
# is a fresh folder; the source tree's assets are out of reach (the program looks beside
# itself first, and the check below names the folder it read).
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop")
program=${exec_line%% *}
[ -x "$root/usr/games/$program" ] || fail "the menu entry's command $program is not in /usr/games"
home="$work/home"
mkdir -p "$home"
before=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
run() { env -i HOME="$home" PATH="$root/usr/games:/usr/bin:/bin" "$@"; }
out=$(run "$program" --check-scenes 2>&1) || fail "the installed scene check failed: $out"
[[ $out == *"prefabs in $root/usr/share/duskline are good"* ]] ||
  fail "the installed game did not read its own assets: $out"
out=$(run "$program" --headless --seconds 2 2>&1) || fail "the installed game did not run: $out"
[[ $out == *"Ran 120 frames of NightSurvival"* ]] || fail "the headless run said: $out"
[ -f "$home/.local/share/duskline/SavedGame.json" ] ||
  fail "the player's save is not in ~/.local/share/duskline"
after=$(cd "$root" && find . -printf '%p %s %T@\n' | sort)
[ "$before" = "$after" ] || fail "the run wrote into the install: $(diff <(echo "$before") <(echo "$after"))"
out=$(run "$program" --version) && [ "$out" = "duskline $(dpkg-deb -f "$deb" Version)" ] ||
  fail "--version says \"$out\", the package $(dpkg-deb -f "$deb" Version)"

# Removed: every file the package lists goes, and with it every folder only it made.
while read -r path; do
  path=${path#./}
  [ -n "$path" ] || continue
  [ -d "$root/$path" ] || rm -f "$root/$path"
done < <(dpkg-deb --fsys-tarfile "$deb" | tar -t)
find "$root" -depth -type d -empty -delete
[ ! -e "$root" ] || fail "left behind after removal: $(cd "$root" && find . -mindepth 1)"
echo "install_test: the package installs, runs from its menu entry headless and removes cleanly"
