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

if [ -z "${KIVO_SMOKE_UNDER_XVFB:-}" ]; then
  if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "smoke: Xvfb is not installed"
    exit 77
  fi
  if ! xvfb-run -a true >/dev/null 2>&1; then
    echo "smoke: Xvfb does not start here"
    exit 77
  fi
  KIVO_SMOKE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kivo-smoke-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
for name in HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_RUNTIME_DIR; do
  mkdir -p "$work/$name"
  chmod 700 "$work/$name"
done
export HOME="$work/HOME" XDG_CONFIG_HOME="$work/XDG_CONFIG_HOME" XDG_DATA_HOME="$work/XDG_DATA_HOME"
export XDG_RUNTIME_DIR="$work/XDG_RUNTIME_DIR"
export KIVO_HOST=sdl SDL_AUDIODRIVER=dummy
unset KIVO_REGISTRY KIVO_HIDE_MODULES KIVO_MSGBOX_ANSWERS

cd "$(dirname "$program")" || exit 1
title="Lantern Grove - 1.0"
"$program" >"$work/out.txt" 2>&1 &
pid=$!

# Waits up to $2 tenths of a second for process $1 to end; its exit code is left in $code.
wait_for_exit() {
  n=0
  while kill -0 "$1" 2>/dev/null; do
    n=$((n + 1))
    if [ "$n" -gt "$2" ]; then
      return 1
    fi
    sleep 0.1
  done
  wait "$1"
  code=$?
  return 0
}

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

# A click away from every button (game pixel 50,560, full screen 1.2 times from x 160) cuts the
# splash short and, once loading has ended, leads to the main menu.
tries=0
until grep -q "Screen 2 shown" "$work/out.txt"; do
  kill -0 "$pid" 2>/dev/null || fail "the game ended before its main menu"
  tries=$((tries + 1))
  [ "$tries" -gt 120 ] && fail "the main menu did not show within a minute"
  "$probe" click "$title" 220 672 >/dev/null 2>&1
  probe_code=$?
  [ "$probe_code" -eq 77 ] && { kill "$pid" 2>/dev/null; exit 77; }
  sleep 0.5
done
# The fade-in, then the menu with its automatic name dialog; the letterbox bars stay black.
sleep 1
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
