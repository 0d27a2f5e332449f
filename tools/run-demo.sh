#!/usr/bin/env bash
# Installs, builds and starts VelmoraV6 on the address book in ~/Velmora (made
# from the shipped initial data on first run). Further arguments go to the
# program: "changedb demo.fdb" opens the demo address book of that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build --target VelmoraV6
demo="${VELMORA_DEMO_DIR:-$HOME/Velmora}"
mkdir -p "$demo"
exec build/bin/VelmoraV6 changedir "$demo" "$@"
