# Sourced by the smoke scripts: the real game started under Xvfb and led to its main menu. The
# script sets probe and program, and a fail function that reports and exits.
title="Lantern Grove - 1.0"

# Runs the calling script again under its own Xvfb with a 1280x720 desktop; exits with 77 (skip)
# when no X server can be started.
#   run_under_xvfb NAME "$@"
run_under_xvfb() {
  [ -n "${KIVO_SMOKE_UNDER_XVFB:-}" ] && return 0
  if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
    echo "$1: Xvfb is not installed"
    exit 77
  fi
  if ! xvfb-run -a true >/dev/null 2>&1; then
    echo "$1: Xvfb does not start here"
    exit 77
  fi
  shift
  KIVO_SMOKE_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x720x24" sh "$0" "$@"
}

# Starts the game from its own folder, its output in $work/out.txt and its process id in $pid.
start_game() {
  cd "$(dirname "$program")" || exit 1
  "$program" >"$work/out.txt" 2>&1 &
  pid=$!
}

# A click away from every button (game pixel 50,560, full screen 1.2 times from x 160) cuts the
# splash short and, once loading has ended, leads to the main menu; then its fade-in is waited out.
reach_main_menu() {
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
}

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
