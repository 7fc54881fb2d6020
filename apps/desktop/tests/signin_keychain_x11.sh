#!/usr/bin/env bash
# Desktop sign-in in the real shell against the stand-in:
# - the demo user signs in with the e-mailed code, after which both Secret Service
#   items ("kestro.jwt" and "kestro.refresh" of "ai.kestro.shared") exist and no file
#   under the XDG data, config and cache folders holds either token (UTF-8 or UTF-16);
# - after a restart the app is still signed in (the session is read back from the
#   keychain), and still no file holds a token;
# - once the server has ended the session, the next start signs the app out and both
#   items are gone;
# - the browser hand-off: a "kestro://auth" link with the wrong state is ignored and
#   the right one that follows it still signs the app in.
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
  # Later tests of the same desktop session share the keyring and the URL handlers:
  # leave them as they were.
  secret-tool clear service ai.kestro.shared account kestro.jwt 2>/dev/null
  secret-tool clear service ai.kestro.shared account kestro.refresh 2>/dev/null
  rm -f "$XDG_DATA_HOME/applications/kestro-test-browser.desktop"
  if [ -f "$T/mimeapps.list.before" ]; then
    cp "$T/mimeapps.list.before" "$XDG_CONFIG_HOME/mimeapps.list"
  else
    rm -f "$XDG_CONFIG_HOME/mimeapps.list"
  fi
  update-desktop-database "$XDG_DATA_HOME/applications" 2>/dev/null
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
answered() { curl -fsS "$api/__control/log" | grep -q "\"path\":\"$1\"[^}]*\"status\":$2"; }
# Files under the XDG folders that hold any of the given texts, as UTF-8, UTF-16LE or UTF-16BE.
files_holding() {
  node -e '
    const fs = require("fs"), path = require("path");
    const [roots, texts] = [process.argv[1].split(":"), process.argv.slice(2).filter(Boolean)];
    const needles = texts.flatMap((t) => [Buffer.from(t, "utf8"), Buffer.from(t, "utf16le"), Buffer.from(t, "utf16le").swap16()]);
    const walk = (dir) => {
      let entries = [];
      try { entries = fs.readdirSync(dir, { withFileTypes: true }); } catch { return; }
      for (const e of entries) {
        const p = path.join(dir, e.name);
        if (e.isDirectory()) walk(p);
        else if (e.isFile()) {
          let bytes;
          try { bytes = fs.readFileSync(p); } catch { continue; }
          if (needles.some((n) => bytes.includes(n))) console.log(p);
        }
      }
    };
    roots.forEach(walk);
  ' "$XDG_DATA_HOME:$XDG_CONFIG_HOME:$XDG_CACHE_HOME" "$@"
}
no_token_on_disk() {  # no_token_on_disk <what> <token>...
  local what=$1; shift
  local found
  found=$(files_holding "$@")
  [ -z "$found" ] || fail "a token is stored in clear $what:
$found"
}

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

# A fake system browser that records what the app opens, registered before the app starts.
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s/browser-urls.txt\n' "$T" >"$T/fake-browser"
chmod 0755 "$T/fake-browser"
mkdir -p "$XDG_DATA_HOME/applications"
[ -f "$XDG_CONFIG_HOME/mimeapps.list" ] && cp "$XDG_CONFIG_HOME/mimeapps.list" "$T/mimeapps.list.before"
printf '[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s/fake-browser %%u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' "$T" \
  >"$XDG_DATA_HOME/applications/kestro-test-browser.desktop"
printf '[Default Applications]\nx-scheme-handler/http=kestro-test-browser.desktop\nx-scheme-handler/https=kestro-test-browser.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
update-desktop-database "$XDG_DATA_HOME/applications" 2>/dev/null

# shellcheck source=app_window.sh
. "$(dirname "$0")/app_window.sh"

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
refresh=$(lookup kestro.refresh)
[ "$(printf %s "$jwt" | tr -cd . | wc -c)" = 2 ] || fail "kestro.jwt does not hold a JWT"
quit_app
no_token_on_disk "after sign-in" "$jwt" "$refresh"

# The next start reads the session back from the keychain: still signed in.
curl -fsS -X DELETE "$api/__control/log" >/dev/null
start_app
poll 300 answered /v1/auth/me 200 || fail "not signed in after a restart"
quit_app
jwt=$(lookup kestro.jwt)
refresh2=$(lookup kestro.refresh)
[ -n "$jwt" ] && [ -n "$refresh2" ] || fail "the keychain items are gone after a restart"
no_token_on_disk "after a restart" "$jwt" "$refresh" "$refresh2"

# The server ends the session; at the next start the app finds it gone, signs out and
# removes both items.
curl -fsS -X POST "$api/auth/v1/logout?scope=global" -H "apikey: $anon" -H "authorization: Bearer $jwt" \
  || fail "could not end the session at the identity service"
curl -fsS -X DELETE "$api/__control/log" >/dev/null
start_app
poll 200 no_item kestro.jwt || fail "kestro.jwt is still stored after sign-out"
poll 100 no_item kestro.refresh || fail "kestro.refresh is still stored after sign-out"

# The browser hand-off, from the sign-in page the app now shows: the provider button
# (just before the focused e-mail field) opens the system browser with a fresh state.
sleep 0.5
poll 300 logged '"/auth/v1/settings"' || fail "the sign-in page did not show after sign-out"
sleep 1
xdotool key shift+Tab Return
poll 100 test -s "$T/browser-urls.txt" || fail "the sign-in did not open the browser"
state=$(sed -n 's/.*[?&]state=\([^&]*\).*/\1/p' "$T/browser-urls.txt" | tail -1)
[ -n "$state" ] || fail "no state in $(cat "$T/browser-urls.txt")"
# The browser's side: a signed-in session there mints a one-time code for the app. The
# app asked for an e-mail for the same address moments ago; the resend wait is not tested here.
curl -fsS -X POST "$api/__control/identity/settings" -H 'content-type: application/json' \
  -d '{"otpResendSeconds":0}' >/dev/null || fail "could not set the resend wait"
curl -fsS -X POST "$api/auth/v1/otp" -H "apikey: $anon" -H 'content-type: application/json' \
  -d '{"email":"demo@kestro.test"}' >/dev/null || fail "no sign-in e-mail for the browser"
code=$(curl -fsS "$api/__control/mailbox?email=demo@kestro.test" | grep -o '"code":"[0-9]*"' | tail -1 | grep -o '[0-9]\+')
browser_jwt=$(curl -fsS -X POST "$api/auth/v1/verify" -H "apikey: $anon" -H 'content-type: application/json' \
  -d "{\"type\":\"email\",\"email\":\"demo@kestro.test\",\"token\":\"$code\"}" | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
[ -n "$browser_jwt" ] || fail "the browser could not sign in"
one_time=$(curl -fsS -X POST "$api/v1/auth/overlay/mint" -H "authorization: Bearer $browser_jwt" \
  -H 'content-type: application/json' -d '{}' | grep -o '"code":"[^"]*"' | cut -d'"' -f4)
[ -n "$one_time" ] || fail "no one-time code"
# A stray link first (another sign-in's state), then the real one.
KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" "kestro://auth?code=stray&state=not-$state" >/dev/null 2>&1 \
  || fail "the stray link was not handed over"
sleep 1
no_item kestro.jwt || fail "the stray link signed the app in"
KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" "kestro://auth?code=$one_time&state=$state" >/dev/null 2>&1 \
  || fail "the sign-in link was not handed over"
poll 200 has_item kestro.jwt || fail "the right link after a stray one did not sign the app in"
poll 100 has_item kestro.refresh || fail "kestro.refresh was not stored after the browser sign-in"
quit_app
no_token_on_disk "after the browser sign-in" "$(lookup kestro.jwt)" "$(lookup kestro.refresh)"
echo "desktop sign-in and keychain: ok"
