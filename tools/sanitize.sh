#!/usr/bin/env bash
# Builds the programs and the tests with AddressSanitizer (leak check
# included) and UndefinedBehaviorSanitizer in a build folder of their own and
# runs the whole suite so, as tools/test.sh runs it: with the private
# Firebird server for the server tests, a Secret Service on the session bus,
# and a look for processes left behind (tools/test-services.sh). Any report
# of either sanitizer ends the test that caused it with a failure. Slow (a
# few times the usual run), so not part of CI.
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

source tools/test-services.sh
reports=$(mktemp -d)
test_services_start "$build"
trap 'test_services_stop; rm -rf "$reports"' EXIT

# Each pass writes a JUnit report; a test's outcome is that of the last pass
# that ran it. In some test programs LeakSanitizer's own tracer falls over
# at exit ("Tracer caught signal 11: ...", "LeakSanitizer has encountered a
# fatal error"; no leak is reported): it reads a thread's dynamic TLS block
# whose bounds are garbage by then (LSAN_OPTIONS=log_threads=1 shows
# "DTLS 12 at 0x000000000a9d-0x002800001b9f" just before). Those tests run
# again with the leak check still on but without thread-local storage among
# its roots (use_tls=0; what GLib and the loader keep there is named in
# tools/sanitize.supp); only a test whose tracer falls over even so runs,
# alone, without the leak check, named in the log. Every other failure, a
# leak report among them, stands.
pass() {   # pass NAME CTEST-ARGUMENTS...
  local name=$1
  shift
  # The tracer's words come last in a test's output: the middle is what gets cut.
  test_services_ctest --timeout 1500 --output-on-failure --output-junit "$reports/$name.xml" \
    --test-output-size-failed 1048576 --test-output-truncation middle "$@" || true
}
# The tests of a report that failed because the tracer fell over, as
# whole-name patterns for ctest -R; nothing when there are none.
tracer_pattern() {
  python3 - "$1" <<'PY'
import re, sys, xml.etree.ElementTree as ET
names = [case.get("name") for case in ET.parse(sys.argv[1]).getroot().iter("testcase")
         if (case.get("status") == "fail" or case.find("failure") is not None)
         and "Tracer caught signal" in (case.findtext("system-out") or "")]
print("|".join("^" + re.sub(r"([][\\.*^$+?(){}|])", r"\\\1", n) + "$" for n in names))
PY
}

pass all -j "$jobs" "$@"
[ -f "$reports/all.xml" ] || { echo "The run made no test report: it failed before any test ran." >&2; exit 1; }
pattern=$(tracer_pattern "$reports/all.xml")
if [ -n "$pattern" ]; then
  echo "Running again, the leak check without thread-local storage, the tests whose leak tracer fell over:"
  LSAN_OPTIONS="${LSAN_OPTIONS}:use_tls=0" pass notls -j "$jobs" -R "$pattern"
  pattern=$(tracer_pattern "$reports/notls.xml")
  if [ -n "$pattern" ]; then
    echo "Running without the leak check, one at a time, the tests whose leak tracer fell over again:"
    ASAN_OPTIONS="${ASAN_OPTIONS}:detect_leaks=0" pass unchecked -j 1 -R "$pattern"
  fi
fi

# The private server ends here, before anything looks for processes left over.
trap 'rm -rf "$reports"' EXIT
test_services_stop
left=0
test_services_left_behind || left=1

# The outcome of each test: the last pass that ran it tells.
python3 - "$reports" <<'PY' || exit 1
import os, sys, xml.etree.ElementTree as ET
outcome, notls, unchecked = {}, set(), set()
for name in ("all", "notls", "unchecked"):
    path = os.path.join(sys.argv[1], name + ".xml")
    if not os.path.exists(path):
        continue
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status")
        if status == "fail" or case.find("failure") is not None:
            status = "failed"
        elif status in ("skipped", "notrun", "disabled") or case.find("skipped") is not None:
            status = "skipped"
        else:
            status = "passed"
        outcome[case.get("name")] = status
        (notls if name == "notls" else unchecked if name == "unchecked" else set()).add(case.get("name"))
print("Leak check without thread-local storage (the tracer fell over): %d tests" % len(notls - unchecked))
for label, names in (("Without the leak check (its tracer fell over twice)", sorted(unchecked)),
                     ("Skipped", sorted(n for n, s in outcome.items() if s == "skipped")),
                     ("Failed", sorted(n for n, s in outcome.items() if s == "failed"))):
    if names:
        print(label + ":")
        for n in names:
            print("  " + n)
counts = {s: sum(1 for v in outcome.values() if v == s) for s in ("passed", "failed", "skipped")}
print("Sanitizer run: %(passed)d passed, %(failed)d failed, %(skipped)d skipped" % counts)
sys.exit(1 if counts["failed"] else 0)
PY
exit "$left"
