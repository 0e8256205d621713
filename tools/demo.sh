#!/usr/bin/env bash
# Builds the programs, prepares the demo directory and starts the manager in it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh
if [ -x build/bin/tavomgr ]; then
  tools/make_demo.sh demo
  cd demo && exec ../build/bin/tavomgr
else
  echo "Built into build/bin: $(ls build/bin | tr '\n' ' ')"
fi
