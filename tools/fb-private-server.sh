#!/usr/bin/env bash
# A Firebird server of the test run's own: its own folder, configuration,
# lock and temporary folders, security database and SYSDBA password, on
# 127.0.0.1 at a free port. Nothing of the machine's Firebird set-up
# (/etc/firebird, its security database, its service, its log) is read or
# changed. Works as an ordinary user too: the server binary runs directly,
# without the service.
#
# Sourced, it offers its functions; the server is then a child of the
# caller's shell, which reaps it when it is stopped:
#   source tools/fb-private-server.sh
#   fb_server_start DIR && source DIR/env    # exports VELMORA_TEST_FB_*
#   fb_server_stop DIR
#   fb_server_resume DIR                     # the stopped server again, as a restart
# Run as a program: tools/fb-private-server.sh start|stop|resume DIR
#
# DIR must be an empty folder of the caller's (a mktemp -d).

fb_server_say() { echo "fb-private-server: $*" >&2; }

fb_server_binary() {
  local b
  for b in /usr/sbin/firebird "$(command -v firebird 2>/dev/null || true)"; do
    if [ -n "$b" ] && [ -x "$b" ]; then echo "$b"; return 0; fi
  done
  return 1
}

# The folder of the engine's own files (messages, character sets).
fb_server_engine_root() {
  local d
  for d in /usr/lib/*/firebird/3.0 /usr/lib/firebird/3.0; do
    if [ -f "$d/firebird.msg" ]; then echo "$d"; return 0; fi
  done
  return 1
}

fb_server_free_port() {
  python3 - <<'PY' 2>/dev/null || shuf -i 20000-60000 -n 1
import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()
PY
}

# The engine writes its log to a fixed folder of the machine's set-up
# (/var/log/firebird). Run as root, the private engine gets a folder of its
# own mounted there, seen by it alone; an ordinary user cannot write there,
# so the engine's log lines are dropped and nothing changes either.
# Sets FB_PRIVATE to the command prefix that runs a program that way, with
# the private configuration in force. Each part execs the next, so a
# program started in the background with it keeps the pid that $! gives.
fb_server_prefix() {
  local dir=$1 machine_log=/var/log/firebird
  FB_PRIVATE=()
  if [ "$(id -u)" -eq 0 ] && [ -d "$machine_log" ]; then
    if unshare --mount --propagation private true 2>/dev/null; then
      mkdir -p "$dir/log"
      FB_PRIVATE=(unshare --mount --propagation private
                  sh -c 'mount --bind "$1" "$2" && shift 2 && exec "$@"' sh "$dir/log" "$machine_log")
    else
      fb_server_say "warning: no mount namespace here, the engine may add lines to $machine_log"
    fi
  fi
  FB_PRIVATE+=(env FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" FIREBIRD_TMP="$dir/tmp" FIREBIRD_MSG="$dir"
               ISC_USER= ISC_PASSWORD=)
}

# Starts the server; DIR/env then holds the export lines for the tests.
# Non-zero, with the reason on standard error, when it cannot start.
fb_server_start() {
  local dir=$1 binary root security_sql password port attempt i pid
  binary=$(fb_server_binary) || { fb_server_say "no Firebird server binary (package firebird3.0-server)"; return 3; }
  root=$(fb_server_engine_root) || { fb_server_say "no Firebird engine files found"; return 3; }
  command -v isql-fb >/dev/null || { fb_server_say "no isql-fb (package firebird3.0-utils)"; return 3; }
  security_sql=/usr/share/firebird/3.0/security.sql
  [ -f "$security_sql" ] || { fb_server_say "no $security_sql (package firebird3.0-server)"; return 3; }
  [ -d "$dir" ] || { fb_server_say "no folder $dir"; return 2; }
  chmod 700 "$dir"
  mkdir -p "$dir/lock" "$dir/tmp" "$dir/data"
  ln -sf "$root/firebird.msg" "$dir/firebird.msg"
  if [ -e "$root/intl" ]; then ln -sfn "$root/intl" "$dir/intl"; fi
  if [ -f "$root/plugins.conf" ]; then cp "$root/plugins.conf" "$dir/plugins.conf"; fi
  fb_server_prefix "$dir"

  password=$(head -c 32 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20)
  cat >"$dir/firebird.conf" <<CONF
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
DatabaseAccess = Restrict $dir/data
ExternalFileAccess = None
UdfAccess = None
TempDirectories = $dir/tmp
ServerMode = Super
AuthServer = Srp
AuthClient = Srp
UserManager = Srp
WireCrypt = Enabled
CONF
  printf 'security.db = %s/security3.fdb\n{\n\tRemoteAccess = false\n}\n' "$dir" >"$dir/databases.conf"

  # The security database, made for this run through the embedded engine;
  # the password goes in on standard input, never on a command line.
  if ! { echo "create database '$dir/security3.fdb';" | "${FB_PRIVATE[@]}" isql-fb -q -b &&
         "${FB_PRIVATE[@]}" isql-fb -q -b -user SYSDBA -i "$security_sql" "$dir/security3.fdb" &&
         printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "$password" |
           "${FB_PRIVATE[@]}" isql-fb -q -b -user SYSDBA "$dir/security3.fdb"; } >"$dir/setup.log" 2>&1; then
    fb_server_say "the security database could not be made:"
    sed 's/^/  /' "$dir/setup.log" >&2
    return 4
  fi

  for attempt in 1 2 3; do
    port=$(fb_server_free_port)
    sed -i '/^RemoteServicePort/d' "$dir/firebird.conf"
    echo "RemoteServicePort = $port" >>"$dir/firebird.conf"
    # The port comes from firebird.conf: given with -p, the server would
    # listen on every address instead of RemoteBindAddress.
    "${FB_PRIVATE[@]}" "$binary" >"$dir/server.out" 2>&1 </dev/null &
    pid=$!
    echo "$pid" >"$dir/server.pid"
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        ( umask 077
          { printf 'export VELMORA_TEST_FB_HOST=127.0.0.1\nexport VELMORA_TEST_FB_PORT=%s\n' "$port"
            printf 'export VELMORA_TEST_FB_PASSWORD=%s\nexport VELMORA_TEST_FB_DATA=%s\n' "$password" "$dir/data"
            printf 'export VELMORA_TEST_FB_DIR=%s\n' "$dir"
          } >"$dir/env" )
        return 0
      fi
      sleep 0.2
    done
    fb_server_stop "$dir"
  done
  fb_server_say "the server did not start; its output:"
  sed 's/^/  /' "$dir/server.out" >&2 || true
  return 4
}

# Starts the server of DIR again after fb_server_stop: the same port,
# configuration, security database and password, as when an administrator
# restarts it; its clients lose their connections and find it again there.
# Started by a test, it is the test command's server all the same, stopped
# by it at the end. Nothing when it runs; non-zero when it does not answer.
fb_server_resume() {
  local dir=$1 binary port attempt i pid
  binary=$(fb_server_binary) || { fb_server_say "no Firebird server binary (package firebird3.0-server)"; return 3; }
  [ -f "$dir/firebird.conf" ] || { fb_server_say "no server was started in $dir"; return 2; }
  if [ -f "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then return 0; fi
  port=$(sed -n 's/^RemoteServicePort = //p' "$dir/firebird.conf")
  fb_server_prefix "$dir"
  # The port may still be held for a moment by the server that just ended.
  for attempt in 1 2 3 4 5; do
    env -u VELMORA_TEST_TREE "${FB_PRIVATE[@]}" "$binary" >>"$dir/server.out" 2>&1 </dev/null &
    pid=$!
    echo "$pid" >"$dir/server.pid"
    for i in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then return 0; fi
      sleep 0.2
    done
    fb_server_stop "$dir"
    sleep 1
  done
  fb_server_say "the server did not start again on port $port; its output:"
  tail -n 20 "$dir/server.out" | sed 's/^/  /' >&2 || true
  return 4
}

# Stops the server (SIGTERM, then SIGKILL after ten seconds); nothing when
# none runs.
fb_server_stop() {
  local dir=$1 pid i
  [ -f "$dir/server.pid" ] || return 0
  pid=$(cat "$dir/server.pid")
  rm -f "$dir/server.pid"
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    # A child of this shell is gone once it is reaped.
    if [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" = Z ]; then break; fi
    sleep 0.2
  done
  kill -0 "$pid" 2>/dev/null && [ "$(ps -o stat= -p "$pid" 2>/dev/null | cut -c1)" != Z ] && kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}:${2:-}" in
    start:?*) fb_server_start "$2" && cat "$2/env" ;;
    stop:?*) fb_server_stop "$2" ;;
    resume:?*) fb_server_resume "$2" ;;
    *) echo "usage: $0 start|stop|resume DIR" >&2; exit 2 ;;
  esac
fi
