#!/bin/sh
# Starts the real game on the sdl host under Xvfb, full screen and letterboxed on a 1280x720
# desktop, with its sound written to a file by SDL's disk audio driver. On the main menu the
# game's cursor must be drawn with its tip under the pointer: in the middle, in the right third
# and the bottom rows of the picture (beyond the game's own 800 x 600 pixels) and over a black
# bar. Then the menu's song must still be heard after it has played through once.
#   cursor_music.sh PROBE AUDIOPROBE PROGRAM
# Exit code 77 (skip) when no X server can be started.
set -u
probe=$(realpath "$1")
audioprobe=$(realpath "$2")
program=$(realpath "$3")

here=$(dirname "$(realpath "$0")")
. "$here/game_under_xvfb.sh"
. "$here/../../support/private_home.sh"
run_under_xvfb cursor_music "$@"
private_home cursor-music
export KIVO_HOST=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
unset KIVO_REGISTRY KIVO_HIDE_MODULES KIVO_MSGBOX_ANSWERS SDL_DISKAUDIODELAY

start_game

keep() {
  if [ -n "${KIVO_SMOKE_KEEP:-}" ]; then
    mkdir -p "$KIVO_SMOKE_KEEP"
    cp "$work"/*.ppm "$work/sound.raw" "$work/out.txt" "$KIVO_SMOKE_KEEP" 2>/dev/null
  fi
}

fail() {
  echo "cursor_music: $1"
  sed 's/^/cursor_music: game: /' "$work/out.txt" | tail -20
  kill "$pid" 2>/dev/null
  keep
  exit 1
}

reach_main_menu

# The picture spans x 160 to 1119 of the desktop; the menu's name dialog covers its middle.
"$probe" cursor "$title" 640 400 300 200 "$work/cursor-middle.ppm" || fail "no cursor at the pointer in the middle"
"$probe" cursor "$title" 1050 620 640 400 "$work/cursor-right.ppm" ||
  fail "no cursor at the pointer in the right third of the picture"
"$probe" cursor "$title" 1160 300 640 400 "$work/cursor-bar.ppm" || fail "no cursor at the pointer over a bar"

# The menu's song lasts about 21 seconds: listen to it for 28.
sleep 26
"$probe" close "$title" || fail "could not ask the window to close"
wait_for_exit "$pid" 100 || fail "the game did not end within 10 seconds of the close"
"$audioprobe" "$work/sound.raw" 44100 28 || fail "the music stopped"

keep
echo "cursor_music: the cursor follows the pointer over the whole screen and the menu's song goes on"
exit 0
