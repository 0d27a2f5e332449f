#!/usr/bin/env bash
# Installs, builds and runs every test, on a private session bus of their own
# so that the automation tests run too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DVELMORA_TESTS=ON
cmake --build build
cd build
QT_QPA_PLATFORM=offscreen dbus-run-session -- ctest --output-on-failure -j "$(nproc)"
