#!/usr/bin/env bash
# Records the committed regression demos (tests/demos/<level>.dmo and the end each run reached,
# <level>.txt) anew, after the game's data or version has changed: every run starts from the
# splash on a fresh copy of the demo data and plays its level by input; each new file is replayed
# once at once. Builds in build/ first. Commit the changed files of tests/demos/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target test_demogame
KIVO_HOST=headless KIVO_RECORD_DEMOS="$PWD/tests/demos" build/tests/test_demogame --gtest_filter='EveryKind/*' \
  --gtest_brief=1
git status --short tests/demos
