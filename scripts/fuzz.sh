#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each target, or the named ones, for a given time.
#
#   scripts/fuzz.sh [-t seconds] [-j parallel] [-m max_len] [target...]
#   scripts/fuzz.sh --seeds      rewrite the seed corpora in fuzz/corpus/ (normal build in build/)
#   scripts/fuzz.sh --list       name the targets
#
# FUZZ_BUILD_JOBS limits the build's parallel jobs (default: every core).
#
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>/ (never into the tree); crashes,
# leaks and timeouts go to build-fuzz/findings/<target>/. A finding that is fixed belongs in
# fuzz/corpus/<target>/, so the normal test run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
parallel=1
max_len=16384
targets=()
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

all_targets() {
  for source in fuzz/*.cpp; do
    basename "$source" .cpp
  done
}

while [ $# -gt 0 ]; do
  case "$1" in
  -t) seconds="$2"; shift 2 ;;
  -j) parallel="$2"; shift 2 ;;
  -m) max_len="$2"; shift 2 ;;
  --list) all_targets; exit 0 ;;
  --seeds)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
    cmake --build build --target fuzz_make_seeds
    build/fuzz/fuzz_make_seeds fuzz/corpus
    echo "fuzz: seeds written to fuzz/corpus/"
    exit 0 ;;
  -h|--help) sed -n '2,14p' "$0"; exit 0 ;;
  -*) echo "fuzz: unknown option $1" >&2; exit 2 ;;
  *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(all_targets)
fi
for target in "${targets[@]}"; do
  if [ ! -f "fuzz/$target.cpp" ]; then
    echo "fuzz: no target $target (see --list)" >&2
    exit 2
  fi
done

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is missing; run scripts/setup.sh" >&2
  exit 1
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKIVO_FUZZ=ON -DKIVO_BENCH=OFF "${launcher[@]}" >/dev/null
build_targets=()
for target in "${targets[@]}"; do
  build_targets+=("fuzz_$target")
done
cmake --build build-fuzz --target "${build_targets[@]}" -j "${FUZZ_BUILD_JOBS:-$(nproc)}"

run_one() {
  local target="$1"
  local work="build-fuzz/corpus/$target"
  local findings="build-fuzz/findings/$target"
  mkdir -p "$work" "$findings"
  echo "fuzz: $target for ${seconds}s"
  if TMPDIR="$scratch" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp" \
    KIVO_HOST=headless "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    "$work" "fuzz/corpus/$target" </dev/null >"build-fuzz/findings/$target.log" 2>&1; then
    echo "fuzz: $target: no finding ($(grep -o 'stat::number_of_executed_units: *[0-9]*' \
      "build-fuzz/findings/$target.log" | grep -o '[0-9]*$') inputs)"
  else
    echo "fuzz: $target: FINDING, see build-fuzz/findings/$target.log and $findings/"
    return 1
  fi
}
# Every input is written to a file, so a memory-backed scratch folder makes runs much faster.
scratch="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch=/dev/shm
fi
export -f run_one
export seconds max_len scratch

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one "$@"' _ {} || status=1
exit $status
