#!/usr/bin/env bash
# Builds the game and starts it; arguments go to the atelier binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build atelier
exec ./build/atelier "$@"
