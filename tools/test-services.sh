# What a run of the test suite has around it, the same for the usual run
# (tools/test.sh) and the sanitizer's (tools/sanitize.sh). Sourced:
#
#   source tools/test-services.sh
#   test_services_start BUILD          # the private Firebird server; VELMORA_TEST_FB_* exported
#   trap test_services_stop EXIT       # it ends also when the run fails
#   test_services_ctest ARGS...        # ctest in BUILD on a session bus with a Secret Service
#   test_services_stop                 # the server ends and the run says how the server tests ran
#   test_services_left_behind          # non-zero, naming them, when a test left processes behind

source "$(dirname "${BASH_SOURCE[0]}")/fb-private-server.sh"

# --- A Firebird server of this run's own for the tests labelled "server"
# (tools/fb-private-server.sh: its own folder, security database and SYSDBA
# password, on 127.0.0.1 at a free port). The tests learn it from the
# VELMORA_TEST_FB_* variables; without it they skip, each saying why, and the
# run's closing lines say so too.
test_services_start() {
  test_build_dir=$(cd "$1" && pwd -P)
  fb_server_dir=$(mktemp -d "${TMPDIR:-/tmp}/velmora-fbserver.XXXXXX")
  fb_server_state="skipped (the server was not started)"
  if fb_server_start "$fb_server_dir" 2>"$fb_server_dir/start.err"; then
    source "$fb_server_dir/env"
    fb_server_state="ran against a private Firebird server on 127.0.0.1:$VELMORA_TEST_FB_PORT"
  else
    cat "$fb_server_dir/start.err" >&2
    fb_server_state="skipped, the private server did not start: $(tail -n 1 "$fb_server_dir/start.err")"
  fi
  keyring_dir="$test_build_dir/test-keyring"
  rm -rf "$keyring_dir"
  export keyring_dir
}

# The server ends; once only, whether called or trapped.
test_services_stop() {
  [ -n "${fb_server_dir:-}" ] || return 0
  fb_server_stop "$fb_server_dir"
  rm -rf "$fb_server_dir"
  fb_server_dir=
  echo "Server tests (label server): $fb_server_state"
}

# --- A Secret Service of the run's own on the tests' session bus:
# gnome-keyring-daemon, unlocked, with its keyrings in a folder of the run's
# own, for the test of the keyring road, which learns the bus from
# VELMORA_TEST_SECRET_SERVICE (each test program has a bus of its own
# besides). It ends with the session bus.
with_secret_service() {
  if command -v gnome-keyring-daemon >/dev/null; then
    mkdir -p "$keyring_dir/data" "$keyring_dir/run" && chmod 700 "$keyring_dir" "$keyring_dir/run"
    printf '%s' "keyring-of-the-test-run" |
      XDG_DATA_HOME="$keyring_dir/data" XDG_RUNTIME_DIR="$keyring_dir/run" \
        gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null 2>"$keyring_dir/daemon.err" || true
    for _ in $(seq 50); do
      if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
           org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        export VELMORA_TEST_SECRET_SERVICE="$DBUS_SESSION_BUS_ADDRESS"
        break
      fi
      sleep 0.1
    done
    # Installed but not serving: the keyring test fails with the reason
    # instead of passing over the road it is there for.
    [ -n "${VELMORA_TEST_SECRET_SERVICE:-}" ] ||
      export VELMORA_TEST_SECRET_SERVICE_FAILED="gnome-keyring-daemon did not serve org.freedesktop.secrets: $(tail -n 3 "$keyring_dir/daemon.err" 2>/dev/null | tr '\n' ' ')"
  fi
  "$@"
}
export -f with_secret_service

# ctest in the build folder with ARGS, on a session bus of its own with the
# Secret Service; ctest's exit status.
test_services_ctest() {
  (cd "$test_build_dir" &&
     QT_QPA_PLATFORM=offscreen dbus-run-session -- bash -c 'with_secret_service "$@"' bash ctest "$@")
}

# A test run leaves no process behind: every test program, and whatever it
# starts, carries the build folder in VELMORA_TEST_TREE. Those still there
# after ten seconds are named and ended.
test_services_left_behind() {
  local left="" pid
  for _ in $(seq 20); do
    left=$(grep -lsxz "VELMORA_TEST_TREE=$test_build_dir" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
    [ -z "$left" ] && return 0
    sleep 0.5
  done
  echo "The test run left these processes behind:" >&2
  for pid in $left; do ps -o pid=,args= -p "$pid" >&2 || true; kill "$pid" 2>/dev/null || true; done
  return 1
}
