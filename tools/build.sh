#!/usr/bin/env bash
# Configures and builds everything into build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
"$PWD/tools/deps.sh"
gen=()
command -v ninja >/dev/null && [ ! -f build/CMakeCache.txt ] && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build
