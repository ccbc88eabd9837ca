#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build in build/, then the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/. The sanitizer build compiles
# while the normal build's tests run, at the lowest priority, so it takes only the cores the tests
# leave idle; its output follows theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVO_SANITIZE=ON -DKIVO_BENCH=OFF
asan_log=build-asan/build.log
nice -n 19 cmake --build build-asan -j "$jobs" >"$asan_log" 2>&1 &
asan_build=$!

normal_tests=0
ctest --test-dir build -j "$jobs" --output-on-failure || normal_tests=$?

echo "tests: waiting for the sanitizer build (its output in $asan_log)"
asan_build_status=0
wait "$asan_build" || asan_build_status=$?
cat "$asan_log"
failed=0
if [ "$normal_tests" -ne 0 ]; then
  echo "tests: the normal build's tests failed" >&2
  failed=1
fi
if [ "$asan_build_status" -ne 0 ]; then
  echo "tests: the sanitizer build failed" >&2
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --output-on-failure
echo "tests: both builds passed"
