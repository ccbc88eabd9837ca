#!/usr/bin/env bash
# Sets up, builds and starts the program from its own folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kivo
cd build/game
exec ./kivo "$@"
