# Sourced by the display tests that run the real shell with the real front end against
# the stand-in on 127.0.0.1:8787 (the port the embedded front end talks to): the
# stand-in, a stub overlay, starting and quitting the app, signing in with the
# e-mailed code. Expects `bin` (the kestro-desktop to run) to be set.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
api=http://127.0.0.1:8787
T=$(mktemp -d /tmp/kestro-real-shell.XXXXXX)
app=
standin=
# The app's website data (the page's storage and its sign-in) stays with this test,
# and so do the keychain items: the next test of the session starts signed out.
export XDG_DATA_HOME=$T/data XDG_CACHE_HOME=$T/cache
forget_sign_in() {
  for account in kestro.jwt kestro.refresh; do
    secret-tool clear service ai.kestro.shared account "$account" 2>/dev/null
  done
}
cleanup() {
  [ -n "$app" ] && kill -KILL "$app" 2>/dev/null
  # The stand-in runs in its own process group (npx, tsx and node); end all of it.
  [ -n "$standin" ] && kill -TERM -- "-$standin" 2>/dev/null
  forget_sign_in
  rm -rf "$T"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- app output:" >&2; cat "$T/out" >&2 2>/dev/null
  echo "--- stand-in output:" >&2; tail -20 "$T/standin" >&2 2>/dev/null
  echo "--- requests:" >&2
  curl -fsS "$api/__control/log" 2>/dev/null | grep -o '"method":"[A-Z]*","path":"[^"]*"' | grep -v assets | tail -40 >&2
  exit 1
}
poll() {  # poll <tries of 0.1 s> <command...>
  local tries=$1; shift
  for _ in $(seq 1 "$tries"); do "$@" && return 0; sleep 0.1; done
  return 1
}
logged() { curl -fsS "$api/__control/log" | grep -q "$1"; }

start_standin() {
  curl -fsS "$api/v1/health" >/dev/null 2>&1 && fail "port 8787 is already taken"
  (cd "$root" && exec setsid npx --no-install tsx stand-in/src/main.ts --port 8787 --dist web/dist) >"$T/standin" 2>&1 &
  standin=$!
  up() { curl -fsS "$api/v1/health" -o /dev/null 2>/dev/null; }
  poll 300 up || fail "the stand-in did not start"
}

# A stub overlay: the shell starts one at launch, and a real one would outlive the test
# and answer for the next test's overlay in the same desktop session.
printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay"
chmod 0755 "$T/KestroOverlay"

# Starts the app and waits for its window; sets app and window.
start_app() {
  KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" >>"$T/out" 2>&1 &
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
# exits_within <tenths of a second>: waits for the app to end; sets rc.
exits_within() {
  for _ in $(seq 1 "$1"); do
    kill -0 "$app" 2>/dev/null || { wait "$app"; rc=$?; app=; return 0; }
    sleep 0.1
  done
  return 1
}
quit_app() {
  gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
  exits_within 100 || fail "the app did not end after the quit action"
  [ "$rc" = 0 ] || fail "the app exited $rc after the quit action"
}
# Signs in on the app's sign-in page with the code e-mailed to <email>.
sign_in() {
  poll 300 logged '"/auth/v1/settings"' || fail "the sign-in page did not load"
  sleep 0.5
  xdotool type --delay 20 "$1"
  xdotool key Return
  poll 200 logged '"/auth/v1/otp"' || fail "no sign-in e-mail was requested"
  local code
  code=$(curl -fsS "$api/__control/mailbox?email=$1" | grep -o '"code":"[0-9]*"' | tail -1 | grep -o '[0-9]\+')
  [ -n "$code" ] || fail "no code in the mailbox"
  sleep 0.5
  xdotool type --delay 20 "$code"
  xdotool key Return
}
