#!/bin/sh
# Starts the real game on the sdl host under Xvfb on its demo data: a first start runs full
# screen, letterboxed on the 16:9 desktop; clicks carry it past the splash and loading screens
# to the main menu, whose screenshot must not be blank (kept in $KIVO_SMOKE_SHOT when set). A
# second start hands over to the first and ends; closing the window ends the game with code 0
# after it has written its settings.
#   smoke.sh PROBE PROGRAM
# Exit code 77 (skip) when no X server can be started.
set -u
probe=$(realpath "$1")
program=$(realpath "$2")

here=$(dirname "$(realpath "$0")")
. "$here/game_under_xvfb.sh"
. "$here/../../support/private_home.sh"
run_under_xvfb smoke "$@"
private_home smoke
export KIVO_HOST=sdl SDL_AUDIODRIVER=dummy
unset KIVO_REGISTRY KIVO_HIDE_MODULES KIVO_MSGBOX_ANSWERS

start_game

keep_shot() {
  if [ -n "${KIVO_SMOKE_SHOT:-}" ] && [ -f "$work/shot.ppm" ]; then
    cp "$work/shot.ppm" "$KIVO_SMOKE_SHOT"
  fi
}

fail() {
  echo "smoke: $1"
  sed 's/^/smoke: game: /' "$work/out.txt" | tail -20
  kill "$pid" 2>/dev/null
  keep_shot
  exit 1
}

reach_main_menu
# The menu with its automatic name dialog; the letterbox bars stay black.
"$probe" varied "$title" 1280 720 "$work/shot.ppm" 64 || fail "the main menu looks blank"
"$probe" shot "$title" 1280 720 "$work/bars.ppm" 40,360,000000 1240,360,000000 ||
  fail "full screen is not letterboxed on the desktop"

# A second start hands over to the running one and ends by itself; the first goes on.
"$program" >/dev/null 2>&1 &
second=$!
if ! wait_for_exit "$second" 100; then
  kill "$second" 2>/dev/null
  fail "the second instance did not end"
fi
[ "$code" -eq 0 ] || fail "the second instance ended with code $code"
kill -0 "$pid" 2>/dev/null || fail "the first instance ended when the second started"

"$probe" close "$title" || fail "could not ask the window to close"
if ! wait_for_exit "$pid" 100; then
  fail "the game did not end within 10 seconds of the close"
fi
[ "$code" -eq 0 ] || fail "the game ended with code $code"
[ -s "$XDG_CONFIG_HOME/kivo/registry" ] || fail "no settings were written"

keep_shot
echo "smoke: the game reached its main menu full screen, a second start handed over, the close ended it"
exit 0
