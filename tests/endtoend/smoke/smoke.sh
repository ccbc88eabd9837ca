#!/bin/sh
# Starts the real program on the sdl host under Xvfb, checks the test screen's pixels in a
# screenshot, checks that a second start hands over to the first and ends, closes the window
# and expects the program to end with code 0 and to have written its settings.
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
"$program" &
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

# KIVO_SMOKE_SHOT names a file that receives the screenshot.
keep_shot() {
  if [ -n "${KIVO_SMOKE_SHOT:-}" ] && [ -f "$work/shot.ppm" ]; then
    cp "$work/shot.ppm" "$KIVO_SMOKE_SHOT"
  fi
}

fail() {
  echo "smoke: $1"
  kill "$pid" 2>/dev/null
  keep_shot
  exit 1
}

# In client coordinates: the background, the button's face, a light and a dark checker square,
# the middle of the turning picture drawn in software and of the quad drawn through Direct3D
# (a first start switches acceleration on), and the image font's I.
"$probe" shot "Kivo test screen" 800 600 "$work/shot.ppm" \
  790,10,183860 6,590,183860 46,506,E8A820 270,540,E8A820 42,112,FAFAFA 58,112,C82828 \
  296,174,7F7F60,12 524,174,7F7F60,12 43,327,FFE060,12
probe_code=$?
[ "$probe_code" -eq 77 ] && { kill "$pid" 2>/dev/null; exit 77; }
[ "$probe_code" -eq 0 ] || fail "the screenshot did not show the test screen"

# A second start hands over to the running one and ends by itself; the first goes on.
"$program" &
second=$!
if ! wait_for_exit "$second" 100; then
  kill "$second" 2>/dev/null
  fail "the second instance did not end"
fi
[ "$code" -eq 0 ] || fail "the second instance ended with code $code"
kill -0 "$pid" 2>/dev/null || fail "the first instance ended when the second started"

"$probe" close "Kivo test screen" || fail "could not ask the window to close"
if ! wait_for_exit "$pid" 100; then
  fail "the program did not end within 10 seconds of the close"
fi
[ "$code" -eq 0 ] || fail "the program ended with code $code"
[ -s "$XDG_CONFIG_HOME/kivo/registry" ] || fail "no settings were written"

# Full screen, as the saved screen mode asks: the 800 x 600 picture is scaled onto the 16:9
# desktop, 960 x 720 at x 160, between black bars; the monitor's mode is not changed.
sed -i 's/^ScreenMode=dword:00000000$/ScreenMode=dword:00000001/' "$XDG_CONFIG_HOME/kivo/registry"
"$program" &
pid=$!
# The window is made at its own size and then covers the desktop: look again until it has.
tries=0
while :; do
  "$probe" shot "Kivo test screen" 1280 720 "$work/full.ppm" \
    40,360,000000 1240,360,000000 1100,14,183860 215,607,E8A820
  probe_code=$?
  tries=$((tries + 1))
  [ "$probe_code" -eq 0 ] || [ "$tries" -ge 20 ] && break
  sleep 0.25
done
[ "$probe_code" -eq 0 ] || { cp "$work/full.ppm" "$work/shot.ppm" 2>/dev/null; fail "full screen is not letterboxed on the desktop"; }
"$probe" close "Kivo test screen" || fail "could not ask the full-screen window to close"
if ! wait_for_exit "$pid" 100; then
  fail "the full-screen program did not end within 10 seconds of the close"
fi
[ "$code" -eq 0 ] || fail "the full-screen program ended with code $code"

keep_shot
echo "smoke: the test screen showed, a second start handed over, the close ended the program, full screen is letterboxed"
exit 0
