#!/usr/bin/env bash
# Builds the game for web browsers (WebAssembly) into build-web/site/ and serves it on this
# machine only:
#
#   bash scripts/web.sh [--build] [--port N]
#
# --build only builds. The libraries come from Debian's source packages, built once into
# build-web/deps/ (scripts/web-deps.sh); the page's files are index.html, index.js, index.wasm,
# index.data (the content) and icon.svg, each with a gzip twin for the server to send.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
port=8080
while (($#)); do
  case $1 in
    --build) serve=0 ;;
    --port) port=${2:?--port needs a number}; shift ;;
    *) echo "usage: scripts/web.sh [--build] [--port N]" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
bash scripts/web-deps.sh build-web
# emcc's JavaScript tools need Debian's own Node.js modules (acorn) whichever node runs them.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
emcmake cmake -G Ninja -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DATELIER_TESTS=OFF \
  -DATELIER_BENCH=OFF >/dev/null
ninja -C build-web

if ((serve)); then
  exec python3 scripts/web-serve.py build-web/site --port "$port"
fi
