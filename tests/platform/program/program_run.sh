#!/bin/sh
# Runs the real program the way a user starts it.
#   program_run.sh no-display PROGRAM  without a display and KIVO_HOST: a message on stderr, a
#                                      non-zero exit, and nothing written
#   program_run.sh sigterm PROGRAM     on the headless host: SIGTERM ends it in order, with
#                                      code 0 and its settings saved
set -u
mode="$1"
program=$(realpath "$2")

. "$(dirname "$(realpath "$0")")/../../support/private_home.sh"
private_home run
export SDL_AUDIODRIVER=dummy
unset KIVO_REGISTRY KIVO_HIDE_MODULES KIVO_MSGBOX_ANSWERS DISPLAY WAYLAND_DISPLAY KIVO_HOST
registry="$XDG_CONFIG_HOME/kivo/registry"
cd "$(dirname "$program")" || exit 1

fail() {
  echo "program_run: $1"
  sed 's/^/  stderr: /' "$work/err" 2>/dev/null | head -20
  exit 1
}

case "$mode" in
no-display)
  timeout 30 "$program" >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -ne 124 ] || fail "the program ran on without a display"
  [ "$code" -ne 0 ] || fail "the program ended with code 0 without a display"
  grep -q "no display found" "$work/err" || fail "stderr does not say that no display was found"
  grep -q "DISPLAY" "$work/err" || fail "stderr does not name DISPLAY"
  grep -q "KIVO_HOST=headless" "$work/err" || fail "stderr does not offer KIVO_HOST=headless"
  [ ! -e "$registry" ] || fail "the program wrote its registry before it gave up"
  echo "program_run: without a display the program said so and ended with code $code"
  ;;
sigterm)
  KIVO_HOST=headless "$program" >"$work/out" 2>"$work/err" &
  pid=$!
  # Up once it has marked its run as in progress.
  n=0
  until grep -q "^InProgress=dword:00000001$" "$registry" 2>/dev/null; do
    n=$((n + 1))
    if [ "$n" -gt 300 ] || ! kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null
      fail "the program did not start"
    fi
    sleep 0.1
  done
  kill -TERM "$pid"
  n=0
  while kill -0 "$pid" 2>/dev/null; do
    n=$((n + 1))
    if [ "$n" -gt 200 ]; then
      kill -KILL "$pid" 2>/dev/null
      fail "the program did not end within 20 seconds of SIGTERM"
    fi
    sleep 0.1
  done
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "the program ended with code $code"
  grep -q "^InProgress=dword:00000000$" "$registry" || fail "the settings were not saved"
  echo "program_run: SIGTERM ended the program in order"
  ;;
*)
  echo "program_run: unknown mode $mode"
  exit 2
  ;;
esac
exit 0
