#!/usr/bin/env bash
# Installs, builds and starts VelmoraV6 on the demo address book of ~/Velmora
# (the folder gets the shipped initial data on first run). Arguments, when
# given, go to the program in place of "changedb demo.fdb": "changedb
# default.fdb" opens the empty book of the same folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target VelmoraV6
demo="${VELMORA_DEMO_DIR:-$HOME/Velmora}"
mkdir -p "$demo"
[ $# -gt 0 ] || set -- changedb demo.fdb
exec build/bin/VelmoraV6 changedir "$demo" "$@"
