#!/usr/bin/env bash
# Builds the game and starts it beside its sounds.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build/release --target vormat
cd build/release/bin
exec ./vormat
