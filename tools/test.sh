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

# A test run leaves no process behind: every test program, and whatever it
# starts, carries this build folder in VELMORA_TEST_TREE.
tree=$(pwd -P)
left=""
for _ in $(seq 20); do
  left=$(grep -lsxz "VELMORA_TEST_TREE=$tree" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
  [ -z "$left" ] && exit 0
  sleep 0.5
done
echo "The test run left these processes behind:" >&2
for pid in $left; do ps -o pid=,args= -p "$pid" >&2 || true; kill "$pid" 2>/dev/null || true; done
exit 1
