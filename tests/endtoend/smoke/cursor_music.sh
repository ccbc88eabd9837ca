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

if [ -z "${KIVO_SMOKE_UNDER_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "cursor_music: Xvfb is not installed"
    exit 77
  fi
  if ! xvfb-run -a true >/dev/null 2>&1; then
    echo "cursor_music: Xvfb does not start here"
    exit 77
  fi
  KIVO_SMOKE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-cursor-music-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR; do
  mkdir -p "$work/$name"
  chmod 700 "$work/$name"
done
export HOME="$work/HOME" XDG_CONFIG_HOME="$work/XDG_CONFIG_HOME" XDG_DATA_HOME="$work/XDG_DATA_HOME"
export XDG_RUNTIME_DIR="$work/XDG_RUNTIME_DIR"
export KIVO_HOST=sdl SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw"
unset KIVO_REGISTRY KIVO_HIDE_MODULES KIVO_MSGBOX_ANSWERS SDL_DISKAUDIODELAY

cd "$(dirname "$program")" || exit 1
title="Lantern Grove - 1.0"
"$program" >"$work/out.txt" 2>&1 &
pid=$!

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

# A click away from every button (game pixel 50,560) cuts the splash short and, once loading
# has ended, leads to the main menu.
tries=0
until grep -q "Screen 2 shown" "$work/out.txt"; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its main menu"
  tries=$((tries + 1))
  [ "$tries" -gt 120 ] && fail "the main menu did not show within a minute"
  "$probe" click "$title" 220 672 >/dev/null 2>&1
  [ $? -eq 77 ] && { kill "$pid" 2>/dev/null; exit 77; }
  sleep 0.5
done
sleep 1

# The picture spans x 160 to 1119 of the desktop; the menu's name dialog covers its middle.
"$probe" cursor "$title" 640 400 300 200 "$work/cursor-middle.ppm" || fail "no cursor at the pointer in the middle"
"$probe" cursor "$title" 1050 620 640 400 "$work/cursor-right.ppm" ||
  fail "no cursor at the pointer in the right third of the picture"
"$probe" cursor "$title" 1160 300 640 400 "$work/cursor-bar.ppm" || fail "no cursor at the pointer over a bar"

# The menu's song lasts about 21 seconds: listen to it for 28.
sleep 26
"$probe" close "$title" || fail "could not ask the window to close"
n=0
while kill -0 "$pid" 2>/dev/null; do
  n=$((n + 1))
  [ "$n" -gt 100 ] && fail "the game did not end within 10 seconds of the close"
  sleep 0.1
done
"$audioprobe" "$work/sound.raw" 44100 28 || fail "the music stopped"

keep
echo "cursor_music: the cursor follows the pointer over the whole screen and the menu's song goes on"
exit 0
