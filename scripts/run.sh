#!/usr/bin/env bash
# Builds the game and starts it. Without real data (BROKEL_HOME unset) it runs
# on the placeholder data set, which the build writes beside the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROKEL_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target Brokel2 make_placeholder_data
if [ -z "${BROKEL_HOME:-}" ] && [ -x build/release/bin/make_placeholder_data ]; then
  build/release/bin/make_placeholder_data build/release/Resources
fi
exec build/release/bin/Brokel2
