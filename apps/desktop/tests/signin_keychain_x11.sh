#!/usr/bin/env bash
# Desktop sign-in in the real shell against the stand-in: the demo user signs in with
# the e-mailed code, after which both Secret Service items ("kestro.jwt" and
# "kestro.refresh" of "ai.kestro.shared") exist; once the server has ended the
# session, the next start signs the app out and both items are gone.
# Runs inside scripts/desktop-session. usage: signin_keychain_x11.sh <kestro-desktop>
set -u
bin=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
api=http://127.0.0.1:8787
T=$(mktemp -d /tmp/kestro-signin.XXXXXX)
# shellcheck source=../../../scripts/lib/stand-in.sh
. "$root/scripts/lib/stand-in.sh"
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  stop_stand_in
  rm -rf "$T"
}
trap cleanup EXIT
# A time-out or an interrupt still runs the clean-up.
trap 'exit 143' TERM HUP
trap 'exit 130' INT
fail() {
  echo "FAIL: $*" >&2
  echo "--- app output:" >&2; cat "$T/out" >&2 2>/dev/null
  echo "--- stand-in output:" >&2; tail -20 "$T/standin" >&2 2>/dev/null
  echo "--- requests:" >&2
  curl -fsS "$api/__control/log" 2>/dev/null | grep -o '"method":"[A-Z]*","path":"[^"]*"' | grep -v assets >&2
  exit 1
}
poll() {  # poll <tries of 0.1 s> <command...>
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
lookup() { secret-tool lookup service ai.kestro.shared account "$1" 2>/dev/null; }
has_item() { [ -n "$(lookup "$1")" ]; }
no_item() { [ -z "$(lookup "$1")" ]; }
logged() { curl -fsS "$api/__control/log" | grep -q "$1"; }

# The shell's front end talks to the local server on this fixed loopback port.
curl -fsS "$api/v1/health" >/dev/null 2>&1 && fail "port 8787 is already taken"
start_stand_in "$root" "$T/standin" --port 8787 --dist "$root/web/dist"
wait_stand_in_up "$api" || fail "the stand-in did not start"
anon=$(grep -o '"eyJ[^"]*"' "$root/stand-in/src/areas/identity.ts" | head -1 | tr -d '"')

no_item kestro.jwt && no_item kestro.refresh || fail "items exist before sign-in"

# A stub overlay: the shell starts one at launch, and a real one would outlive this test
# and answer for the next test's overlay in the same desktop session.
printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay"
chmod 0755 "$T/KestroOverlay"

start_app() {
  KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" >"$T/out" 2>&1 &
  app=$!
  window=
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Kestro Desktop$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}
quit_app() {
  gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
  wait "$app"
  app=
}

start_app
# The sign-in page asks the identity service for its providers once it shows.
poll 300 logged '"/auth/v1/settings"' || fail "the sign-in page did not load"
sleep 0.5
xdotool type --delay 20 "demo@kestro.test"
xdotool key Return
poll 200 logged '"/auth/v1/otp"' || fail "no sign-in e-mail was requested"
code=$(curl -fsS "$api/__control/mailbox?email=demo@kestro.test" | grep -o '"code":"[0-9]*"' | tail -1 | grep -o '[0-9]\+')
[ -n "$code" ] || fail "no code in the mailbox"
sleep 0.5
xdotool type --delay 20 "$code"
xdotool key Return

poll 200 has_item kestro.jwt || fail "kestro.jwt was not stored after sign-in"
poll 100 has_item kestro.refresh || fail "kestro.refresh was not stored after sign-in"
jwt=$(lookup kestro.jwt)
[ "$(printf %s "$jwt" | tr -cd . | wc -c)" = 2 ] || fail "kestro.jwt does not hold a JWT"
quit_app

# The server ends the session; at the next start the app finds it gone, signs out and
# removes both items.
curl -fsS -X POST "$api/auth/v1/logout?scope=global" -H "apikey: $anon" -H "authorization: Bearer $jwt" \
  || fail "could not end the session at the identity service"
start_app
poll 200 no_item kestro.jwt || fail "kestro.jwt is still stored after sign-out"
poll 100 no_item kestro.refresh || fail "kestro.refresh is still stored after sign-out"
quit_app
echo "desktop sign-in and keychain mirror: ok"
