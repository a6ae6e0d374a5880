#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build and its tests, the Release build
# (built, not run), the unit tests and scenarios again under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the random-touch soak of every scene), a minute of each fuzzer,
# the web build (its scenarios and soaks under Node.js, its page in Chromium), then the format
# check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
ctest --test-dir build --output-on-failure -j "$jobs"

# The conventional Release type, as a packager builds it: built, not run.
cmake -G Ninja -S . -B build-release -DCMAKE_BUILD_TYPE=Release
ninja -C build-release

cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DATELIER_SANITIZE=ON -DATELIER_BENCH=OFF
ninja -C build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

bash scripts/fuzz.sh 60

bash scripts/web.sh --build
bash tests/web/node_runs.sh build-web 3000
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
node tests/web/browser_test.mjs build-web/site build-web/browser-test

bash scripts/check-format.sh
