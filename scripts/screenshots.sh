#!/usr/bin/env bash
# Renders a picture of every scene, headless on the placeholder data, into a
# folder (default build/screenshots): one NAME.png per scene, so each can be
# looked at without playing up to it.
#   bash scripts/screenshots.sh [--story] [--at SECONDS] [--only NAME] [FOLDER]
# --story shows the mini-games as a story visit finds them (default: free
# play), --at takes every scene's picture that many seconds after it is
# entered (default: a moment of each scene's own), --only renders one scene
# (the names: build/release/bin/scene_pictures --list).
set -euo pipefail
cd "$(dirname "$0")/.."

out=build/screenshots
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --story) args+=("$1"); shift ;;
    --at|--only)
      [ $# -ge 2 ] || { echo "screenshots.sh: $1 needs a value" >&2; exit 2; }
      args+=("$1" "$2"); shift 2 ;;
    -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "screenshots.sh: unknown option $1" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done

bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBROKEL_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target scene_pictures
build/release/bin/scene_pictures "${args[@]}" "$out"
echo "The pictures are in $out/"
