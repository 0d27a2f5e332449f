#!/usr/bin/env bash
# Builds the programs and the tests with AddressSanitizer (leak check
# included) and UndefinedBehaviorSanitizer in a build folder of their own and
# runs the whole suite so. Any report of either ends the test that caused it
# with a failure. Slow (a few times the usual run), so not part of CI.
#
#   tools/sanitize.sh                 # build-asan/, jobs = cores / 2
#   BUILD=/tmp/asan JOBS=8 tools/sanitize.sh -R Maintenance   # further ctest arguments
set -euo pipefail
cd "$(dirname "$0")/.."
here=$(pwd)
build=${BUILD:-build-asan}
jobs=${JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DVELMORA_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
# The build runs tools of its own (the schema and demo books); their leaks at
# exit do not fail the build.
ASAN_OPTIONS=detect_leaks=0 cmake --build "$build" -j "$jobs"

# Leaks of the libraries we load but do not build (Firebird's engine, the
# font and D-Bus libraries) are theirs; tools/sanitize.supp names them.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/tools/sanitize.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$here/tools/sanitize-ub.supp:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
chmod 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

cd "$build"
# In a few test programs LeakSanitizer's own tracer falls over at exit
# ("Tracer caught signal 11: ...", "LeakSanitizer has encountered a fatal
# error"; no leak is reported) once a runtime folder is set. Only the tests
# whose output shows that run once more, one at a time, with AddressSanitizer
# and UBSan still on but without the leak check; every other failure (a leak
# report among them) fails the run as it stands. The log names the tests of
# the second pass.
junit=$(mktemp)
trap 'rm -rf "$XDG_RUNTIME_DIR" "$junit"' EXIT
status=0
# The tracer's words come last in a test's output: the middle is what gets cut.
dbus-run-session -- ctest -j "$jobs" --timeout 1500 --output-on-failure --output-junit "$junit" \
  --test-output-size-failed 1048576 --test-output-truncation middle "$@" || status=$?
[ "$status" -eq 0 ] && exit 0

# The failed tests of the run, each as "tracer" or "other" and its name.
failed=$(python3 - "$junit" <<'PY'
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.get("status") != "fail" and case.find("failure") is None:
        continue
    out = case.findtext("system-out") or ""
    print(("tracer" if "Tracer caught signal" in out else "other") + "\t" + case.get("name"))
PY
) || { echo "The test report of the run could not be read." >&2; exit "$status"; }
others=$(printf '%s\n' "$failed" | awk -F'\t' '$1 == "other" { print $2 }')
tracer=$(printf '%s\n' "$failed" | awk -F'\t' '$1 == "tracer" { print $2 }')
[ -n "$others$tracer" ] || exit "$status"   # failed before any test ran
if [ -n "$tracer" ]; then
  echo "Running again, one at a time, without the leak check (the leak tracer fell over):"
  printf '%s\n' "$tracer" | sed 's/^/  /'
  # Each name as a whole-name pattern, its special characters escaped.
  pattern=$(printf '%s\n' "$tracer" | sed -e 's/[][\.*^$+?(){}|]/\\&/g' -e 's/.*/^&$/' | paste -sd'|')
  ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" dbus-run-session -- ctest -j 1 --timeout 1500 --output-on-failure \
    -R "$pattern" || exit 1
fi
if [ -n "$others" ]; then
  echo "Failed (not run again):"
  printf '%s\n' "$others" | sed 's/^/  /'
  exit 1
fi
exit 0
