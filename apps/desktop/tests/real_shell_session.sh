# Sourced by the display tests that run the real shell with the real front end against
# the stand-in on 127.0.0.1:8787 (the port the embedded front end talks to): the
# stand-in, a stub overlay, starting and quitting the app, signing in with the
# e-mailed code. Expects `bin` (the kestro-desktop to run) to be set.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
api=http://127.0.0.1:8787
T=$(mktemp -d /tmp/kestro-real-shell.XXXXXX)
app=
# shellcheck source=../../../scripts/lib/stand-in.sh
. "$root/scripts/lib/stand-in.sh"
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
  stop_stand_in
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
# post <path> <json>: a control or API call to the stand-in.
post() { curl -fsS -X POST "$api$1" -H 'content-type: application/json' -d "$2"; }
# shot <name>: the whole screen (menus and popovers reach past the window) into the
# screenshot folder when there is one; a test may name its own.
shot() { [ -n "${shots:-}" ] && import -window root "$shots/$1.png" 2>/dev/null; return 0; }

# open_by_title <title> <command that tells the document is open...>: a writer without a
# recent document lands on the assistant's page; Ctrl+K, the title and Enter open the
# document from wherever the app is.
open_by_title() {
  local title=$1
  shift
  poll 50 "$@" && return 0
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+k
  sleep 0.8
  xdotool type --delay 40 "$title"
  poll 100 logged '"path":"/v1/documents/search"' || return 1
  sleep 0.8
  xdotool key Return
  poll 200 "$@"
}

start_standin() {
  curl -fsS "$api/v1/health" >/dev/null 2>&1 && fail "port 8787 is already taken"
  start_stand_in "$root" "$T/standin" --port 8787 --dist "$root/web/dist"
  wait_stand_in_up "$api" || fail "the stand-in did not start"
  # The open-beta banner moves the page down; these tests click where the text is
  # without it (the banner has its own tests).
  curl -fsS -X POST "$api/__control/flags" -H 'content-type: application/json' \
    -d '{"runtime":{"betaModeEnabled":false}}' >/dev/null || fail "could not switch the beta banner off"
}

# Starting, waiting for and quitting the app (start_app, exits_within, quit_app).
# shellcheck source=app_window.sh
. "$(dirname "${BASH_SOURCE[0]}")/app_window.sh"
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
