#!/usr/bin/env bash
# The main command as a writer uses it: ./scripts/run, quit the app, ./scripts/run
# again, quit. After each exit nothing listens on the stand-in's port any more; the
# second start of an unchanged tree skips the front-end build; a document created in
# the first run is still there in the second (the stand-in's state file). With the
# port taken, the command says which process holds it, in one line, and builds
# nothing. Runs inside scripts/desktop-session (it uses that session's display).
# usage: run_twice_x11.sh <build dir>
set -u
build_dir=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
port=8787
api=http://127.0.0.1:$port
T=$(mktemp -d /tmp/kestro-run-twice.XXXXXX)
run_pid=
holder=
cleanup() {
  [ -n "$run_pid" ] && for f in "$T"/run*.log; do echo "--- $f" >&2; tail -30 "$f" >&2; done
  [ -n "$run_pid" ] && kill -TERM "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  [ -n "$holder" ] && kill "$holder" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 143' TERM HUP
trap 'exit 130' INT
fail() {
  echo "FAIL: $*" >&2
  [ -n "$run_pid" ] || for f in "$T"/run*.log; do echo "--- $f" >&2; tail -30 "$f" >&2; done
  exit 1
}
poll() {  # poll <tries of 0.1 s> <command...>
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
listening() { [ -n "$(ss -ltnH "sport = :$port" 2>/dev/null)" ]; }
window_shown() {
  kill -0 "$run_pid" 2>/dev/null || fail "./scripts/run ended before its window showed"
  xdotool search --onlyvisible --name '^Kestro Desktop$' >/dev/null 2>&1
}
listening && fail "port $port is taken before the test"

# A stub overlay: the shell starts one at launch, and a real one would outlive the run.
printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay"
chmod 0755 "$T/KestroOverlay"
export KESTRO_OVERLAY_APP="$T/KestroOverlay" KESTRO_BUILD_DIR=$build_dir XDG_STATE_HOME=$T/state

run_once() {  # run_once <n>: starts ./scripts/run, waits for its window, quits the app
  local n=$1 start=$SECONDS
  "$root/scripts/run" >"$T/run$n.log" 2>&1 &
  run_pid=$!
  poll 4000 window_shown || fail "run $n: no window"
  echo "run $n: window after $((SECONDS - start)) s"
  listening || fail "run $n: nothing listens on $port while the app runs"
}
quit_app() {
  gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
  wait "$run_pid" || fail "./scripts/run exited with $?"
  run_pid=
  listening && fail "something still listens on $port after the app quit: $(ss -ltnpH "sport = :$port")"
  return 0
}
token() {
  local anon
  anon=$(grep -o '"eyJ[^"]*"' "$root/stand-in/src/areas/identity.ts" | head -1 | tr -d '"')
  curl -fsS "$api/auth/v1/token?grant_type=password" -H "apikey: $anon" -H 'content-type: application/json' \
    -d '{"email":"demo@kestro.test","password":"kestro-demo-2026"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4
}

run_once 1
access=$(token)
[ -n "$access" ] || fail "could not sign in to the stand-in"
curl -fsS -X POST "$api/v1/documents" -H "authorization: Bearer $access" -H 'content-type: application/json' \
  -d '{"title":"Kept across runs"}' >/dev/null || fail "could not create a document"
quit_app

run_once 2
grep -q "web front end unchanged" "$T/run2.log" || fail "the second run rebuilt the unchanged front end"
curl -fsS "$api/v1/documents" -H "authorization: Bearer $(token)" | grep -q '"Kept across runs"' ||
  fail "the document of the first run is gone"
quit_app

# A port held by another program: one line naming it, and no build.
node -e 'require("net").createServer().listen(8787, "127.0.0.1"); setTimeout(() => process.exit(0), 120000)' &
holder=$!
poll 50 listening || fail "could not hold the port"
"$root/scripts/run" >"$T/run3.log" 2>&1 && fail "./scripts/run succeeded on a taken port"
grep -q "^run: port $port is already in use by node (pid $holder)" "$T/run3.log" || fail "no clear line about the taken port"
[ "$(wc -l <"$T/run3.log")" = 1 ] || fail "more than one line on a taken port"
echo "./scripts/run twice: ok"
