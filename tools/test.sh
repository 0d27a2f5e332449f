#!/usr/bin/env bash
# Installs, builds and runs every test, on a private session bus of their own
# so that the automation tests run too, with a private Firebird server for
# the server tests and a Secret Service (tools/test-services.sh; the
# sanitizer's run, tools/sanitize.sh, has the same).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DVELMORA_TESTS=ON
cmake --build build

source tools/test-services.sh
test_services_start build
trap test_services_stop EXIT
# A test that hangs fails the run after ten minutes instead of stalling it
# (the slowest test takes under three on a loaded two-core machine).
test_services_ctest --output-on-failure --timeout 600 -j "$(nproc)"

# The private server ends here, before anything looks for processes left over.
trap - EXIT
test_services_stop
test_services_left_behind
