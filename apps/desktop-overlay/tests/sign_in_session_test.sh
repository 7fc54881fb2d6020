#!/usr/bin/env bash
# KestroOverlay end to end, inside scripts/desktop-session (private bus, Xvfb,
# unlocked gnome-keyring, private XDG folders), against a stand-in on a free port:
#  1. "Sign in to Kestro…" in the tray menu opens the browser on /overlay-auth;
#  2. a callback with another state stores nothing;
#  3. the callback with the right state, passed on the command line of a second
#     start, reaches the running instance, which exchanges the code and stores the
#     token where `secret-tool` (and the desktop shell) find it;
#  4. a token pair written by the other program is used on start, without signing in;
#     "Open Kestro" starts the desktop app that KESTRO_DESKTOP_APP names;
#  5. a sign-out and a new sign-in by the other program show up while it runs;
#  6. the plan items: a Pro user's "Manage plan…" opens the portal, a Spark user's
#     words used and "Upgrade plan…" open the stand-in's checkout in the browser;
#  "Enable Accessibility…" turns the accessibility bus on and leaves the menu; the
#  first-run window ticks both steps and its button reads "Done".
# Screenshots of the first-run window go to the folder given second.
# usage: sign_in_session_test.sh path/to/KestroOverlay screens-dir  (run from the repository root)
set -euo pipefail
overlay=$(realpath "$1")
screens=${2:-$(mktemp -d)}
mkdir -p "$screens"
root=$(pwd)
T=$(mktemp -d /tmp/kestro-overlay-test.XXXXXX)
# shellcheck source=../../../scripts/lib/stand-in.sh
. "$root/scripts/lib/stand-in.sh"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # The next test in this desktop session starts with accessibility off, as a new user would.
  gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled '<false>' >/dev/null 2>&1 || true
  stop_stand_in
  wait 2>/dev/null || true
  rm -rf "$T"
}
trap cleanup EXIT
# A time-out or an interrupt still runs the clean-up.
trap 'exit 143' TERM HUP
trap 'exit 130' INT
fail() {
  echo "FAIL: $*" >&2
  echo "--- overlay log" >&2; cat "$T"/overlay*.log >&2 || true
  echo "--- requests" >&2; api GET /__control/log >&2 || true
  echo "--- stand-in log" >&2; cat "$T/standin.log" >&2 || true
  exit 1
}
# Polls a command for up to ~30 s (a loaded machine starts the stand-in slowly).
eventually() {
  for _ in $(seq 1 ${EVENTUALLY_STEPS:-600}); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

# An overlay left running in this session by another test would take over our starts.
gdbus call --session --dest app.kestro.overlay --object-path /app/kestro/overlay \
  --method org.gtk.Actions.Activate quit [] {} >/dev/null 2>&1 || true
owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner app.kestro.overlay 2>/dev/null | grep -q true
}
for _ in $(seq 1 100); do owned || break; sleep 0.05; done
owned && { echo "FAIL: another KestroOverlay keeps running in this session" >&2; exit 1; }

# Stand-in on a free port.
start_stand_in "$root" "$T/standin.log" --port 0 --dist "$T/no-web-build"
eventually grep -q 'listening on' "$T/standin.log" || fail "stand-in did not start"
origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$T/standin.log" | head -1)
export KESTRO_OVERLAY_API_BASE=$origin KESTRO_OVERLAY_WEB_BASE=$origin
# Nothing here reads the accessibility tree; registering with it only costs start-up time.
export NO_AT_BRIDGE=1
api() { curl -sS -X "$1" -H 'content-type: application/json' ${4:+-H "authorization: Bearer $4"} ${3:+-d "$3"} "$origin$2"; }
json_field() { grep -oP "\"$1\":\"\K[^\"]+" | head -1; }
# A user signed in to the web app: its session's access token.
web_session() {
  api POST /__control/identity/users "{\"email\":\"$1\",\"password\":\"pw-123456\",\"plan\":\"${2:-pro}\"}" >/dev/null
  api POST /v1/auth/login "{\"email\":\"$1\",\"password\":\"pw-123456\"}"
}

# A fake browser that records what it is asked to open, and the overlay's own
# scheme handler registration (the packaged .desktop file, pointed at this build).
apps=$XDG_DATA_HOME/applications
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s/urls.txt\n' "$T" >"$T/fake-browser"
chmod +x "$T/fake-browser"
printf '[Desktop Entry]\nType=Application\nName=Fake browser\nExec=%s %%u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' \
  "$T/fake-browser" >"$apps/kestro-test-browser.desktop"
sed "s|^Exec=.*|Exec=$overlay %u|" apps/desktop-overlay/packaging/app.kestro.overlay.desktop >"$apps/app.kestro.overlay.desktop"
update-desktop-database "$apps"
xdg-mime default kestro-test-browser.desktop x-scheme-handler/http
xdg-mime default app.kestro.overlay.desktop x-scheme-handler/kestrooverlay

menu=/org/ayatana/NotificationItem/kestro_overlay/Menu
layout() {
  gdbus call --session -d app.kestro.overlay -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label']"
}
menu_has() { layout | grep -qF "'label': <'$1'>"; }
click() {
  local id
  # The overlay rebuilds its menu (new item ids) when its state changes; a rebuild between
  # reading the layout and the click makes the id stale: read the layout again, as a tray
  # host does on LayoutUpdated.
  for _ in 1 2 3 4 5; do
    id=$(layout | grep -oP "\(\K[0-9]+(?=, \{'label': <'\Q$1\E'>)" | head -1)
    [ -n "$id" ] || fail "menu item '$1' not found in: $(layout)"
    gdbus call --session -d app.kestro.overlay -o "$menu" -m com.canonical.dbusmenu.Event -- "$id" '"clicked"' '<"">' 0 >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "menu item '$1' could not be clicked: $(layout)"
}
lookup() { secret-tool lookup service ai.kestro.shared account "$1" 2>/dev/null || true; }
exchanges() { api GET /__control/log | grep -o '"path":"/v1/auth/overlay/exchange"' | wc -l; }

# --- 1. sign in from the tray menu
echo "[$SECONDS s] step 1"
KESTRO_OVERLAY_TRACE=1 "$overlay" >"$T/overlay1.log" 2>&1 &
pids+=($!)
first=$!
eventually menu_has "Not signed in" || fail "tray menu not exported"
menu_has "Connected · 127.0.0.1" || fail "menu lacks the API host: $(layout)"
# The key hints travel with their items to the tray host.
shortcuts=$(gdbus call --session -d app.kestro.overlay -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label', 'shortcut']")
for hint in "'Preferences…'>, 'shortcut': <[['Control', 'comma']]>" "'Quit Kestro'>, 'shortcut': <[['Control', 'q']]>"; do
  grep -qF "$hint" <<<"$shortcuts" || fail "menu lacks the key hint $hint: $shortcuts"
done
# This session starts with the accessibility bus off and signed out: the first-run
# window opens, and the menu offers to enable accessibility.
menu_has "Enable Accessibility…" || fail "menu does not offer to enable accessibility: $(layout)"
eventually xdotool search --name '^Kestro Overlay$' || fail "the first-run window did not open"
shot() { sleep 0.3; import -window root "$screens/$1.png"; }
shot onboarding-start
a11y_bus() {
  gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
    org.a11y.Status IsEnabled "<$1>" >/dev/null
}
no_a11y_item() { ! menu_has "Enable Accessibility…"; }
# Turned on elsewhere (as a settings panel would): the open window ticks its step
# within a second and the menu follows (the menu's own poll alone takes up to 3 s).
a11y_bus true
EVENTUALLY_STEPS=30 eventually no_a11y_item || fail "enabling accessibility was not noticed within 1.5 s: $(layout)"
shot onboarding-accessibility-done
a11y_bus false
eventually menu_has "Enable Accessibility…" || fail "turning accessibility off was not noticed: $(layout)"
click "Enable Accessibility…"
eventually no_a11y_item || fail "the menu still offers accessibility after enabling it: $(layout)"
click "Sign in to Kestro…"
eventually test -s "$T/urls.txt" || fail "no browser was opened"
url=$(head -1 "$T/urls.txt")
case "$url" in
  "$origin/overlay-auth?redirect_uri=kestrooverlay%3A%2F%2Fauth&state="*) ;;
  *) fail "unexpected sign-in URL: $url" ;;
esac
state=${url##*state=}
[ ${#state} = 22 ] || fail "state is not 22 characters: $state"

# --- 2. a callback with another state stores nothing
echo "[$SECONDS s] step 2"
# What the /overlay-auth page does in the browser: mint a one-time code for the user.
web_token=$(web_session writer@kestro.test | json_field accessToken)
code=$(api POST /v1/auth/overlay/mint '{}' "$web_token" | json_field code)
[ -n "$code" ] || fail "could not mint a code"
gio open "kestrooverlay://auth?code=$code&state=not-$state"
eventually grep -q 'overlay-auth state mismatch' "$T/overlay1.log" || fail "wrong state was not rejected"
[ "$(exchanges)" = 0 ] || fail "a callback with the wrong state reached the exchange"
[ -z "$(lookup kestro.jwt)" ] || fail "a token was stored for a wrong state"

# --- 3. the right state, handed over by a second start (only the running instance
echo "[$SECONDS s] step 3"
#        knows the state, so a stored token proves the hand-over)
"$overlay" "kestrooverlay://auth?code=$code&state=$state" || fail "second instance failed"
has_token() { [ -n "$(lookup kestro.jwt)" ]; }
eventually has_token || fail "no token in the keyring after the callback"
token=$(lookup kestro.jwt)
[ -n "$(lookup kestro.refresh)" ] || fail "no refresh token in the keyring"
[ "$(exchanges)" = 1 ] || fail "the stand-in did not receive exactly one exchange"
api GET /__control/log | grep -qF "\"body\":{\"code\":\"$code\"}" || fail "the exchange did not carry the code"
curl -sf -H "authorization: Bearer $token" "$origin/v1/auth/me" >/dev/null || fail "the stored token is not valid"
eventually menu_has "Signed in · writer@kestro.test" || fail "menu does not show the signed-in state: $(layout)"
menu_has "Sign in to Kestro…" && fail "sign-in item still offered while signed in"
# The first-run window, still open, ticks both steps and its button now reads "Done".
onboarding_done() { grep -q "onboarding shows accessibility done, sign-in done, button Done" "$T/overlay1.log"; }
EVENTUALLY_STEPS=30 eventually onboarding_done || fail "the first-run window did not tick both steps: $(grep onboarding "$T/overlay1.log")"
shot onboarding-done

# --- 6a. a Pro account manages its plan in the billing portal
eventually menu_has "Words · 0 / 100000" || fail "menu lacks the Pro words allowance: $(layout)"
rm -f "$T/urls.txt"
click "Manage plan…"
eventually test -s "$T/urls.txt" || fail "Manage plan… opened nothing"
grep -q "^$origin/__fake-portal/" "$T/urls.txt" || fail "Manage plan… opened $(cat "$T/urls.txt")"

click "Quit Kestro"
eventually sh -c "! gdbus call --session -d org.freedesktop.DBus -o /org/freedesktop/DBus \
  -m org.freedesktop.DBus.NameHasOwner app.kestro.overlay | grep -q true" || fail "Quit Kestro did not end the overlay"
wait "$first" || fail "the overlay did not exit cleanly after Quit Kestro"

# --- 4. tokens written by the other program are used without signing in again
echo "[$SECONDS s] step 4"
pair=$(web_session shell@kestro.test)
access=$(printf '%s' "$pair" | json_field accessToken)
refresh=$(printf '%s' "$pair" | json_field refreshToken)
printf '%s' "$access" | secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.jwt
printf '%s' "$refresh" | secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.refresh
api DELETE /__control/log >/dev/null
rm -f "$T/urls.txt"
# "Open Kestro" starts the desktop app named by the variable (a path with a space,
# run as it stands, never through a shell).
mkdir -p "$T/desktop app"
printf '#!/bin/sh\ntouch %s/desktop-started\n' "$T" >"$T/desktop app/kestro-desktop"
chmod +x "$T/desktop app/kestro-desktop"
KESTRO_OVERLAY_TRACE=1 KESTRO_DESKTOP_APP="$T/desktop app/kestro-desktop" "$overlay" >"$T/overlay2.log" 2>&1 &
pids+=($!)
eventually menu_has "Signed in · shell@kestro.test" || fail "the shared token was not used: $(layout)"
click "Open Kestro"
eventually test -e "$T/desktop-started" || fail "Open Kestro did not start the desktop app"
api GET /__control/log | grep -q '"path":"/v1/auth/me","query":"","route":"/v1/auth/me","status":200' ||
  fail "no authorised /v1/auth/me call"
[ ! -e "$T/urls.txt" ] || fail "a browser sign-in was started although a token was present"
[ "$(lookup kestro.jwt)" = "$access" ] || fail "the shared token was changed"

# --- 5. while it runs: the other program signs out, then in as someone else
secret-tool clear service ai.kestro.shared account kestro.jwt
secret-tool clear service ai.kestro.shared account kestro.refresh
eventually menu_has "Not signed in" || fail "a sign-out by the other program was not noticed: $(layout)"
other=$(web_session other@kestro.test | json_field accessToken)
printf '%s' "$other" | secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.jwt
eventually menu_has "Signed in · other@kestro.test" || fail "a sign-in by the other program was not noticed: $(layout)"

# --- 6b. a Spark account with words used upgrades through the stand-in's checkout
echo "[$SECONDS s] step 6"
spark=$(web_session spark@kestro.test spark | json_field accessToken)
api POST /__control/billing '{"email":"spark@kestro.test","usage":{"translate":1200}}' >/dev/null
printf '%s' "$spark" | secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.jwt
eventually menu_has "Words · 1200 / 50000" || fail "menu lacks the Spark words used: $(layout)"
menu_has "Manage plan…" && fail "a Spark account is offered Manage plan…"
rm -f "$T/urls.txt"
api DELETE /__control/log >/dev/null
click "Upgrade plan…"
eventually test -s "$T/urls.txt" || fail "Upgrade plan… opened nothing"
api GET /__control/log | grep -q '"path":"/v1/billing/checkout"' || fail "no checkout was requested"
grep -qE '^http://(127\.0\.0\.1|localhost):[0-9]+/session/' "$T/urls.txt" || fail "Upgrade plan… opened $(cat "$T/urls.txt")"

# --- 7. Preferences: each tab, and a shortcut recorded there opens the panel
echo "[$SECONDS s] step 7"
click "Preferences…"
prefs_window() { xdotool search --onlyvisible --name '^Kestro Overlay Preferences$' | head -1; }
eventually prefs_window || fail "Preferences… opened no window"
win=$(prefs_window)
window_shot() {
  sleep 0.3
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$win")"
  import -window root "$T/root.png"
  convert "$T/root.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$screens/$1.png"
}
window_shot preferences-general
# Recording: while it records, Ctrl+Alt+K reaches the window, not a global grab.
xdotool key alt+s
sleep 0.3
xdotool key ctrl+alt+k
prefs_file=$XDG_CONFIG_HOME/KestroOverlay/preferences.json
recorded() { tr -d ' \n' <"$prefs_file" | grep -qF '"kestro.overlay.hotkey.panel":{"keyCode":107,"modifiers":6144}'; }
eventually recorded || fail "the recorded shortcut was not stored: $(cat "$prefs_file" 2>/dev/null)"
window_shot preferences-recorded
m=$(wc -l <"$T/overlay2.log")
xdotool key ctrl+alt+k
panel_since() { tail -n +"$((m + 1))" "$T/overlay2.log" | grep -q "panel drawn"; }
eventually panel_since || fail "the recorded shortcut did not open the panel: $(tail -5 "$T/overlay2.log")"
xdotool key Escape
# The other tabs, for a look: their buttons sit in one row along the top.
for tab in write:106 read:165 paraphrase:242 grammar:334 vocab:410 about:473; do
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + ${tab#*:})) $((Y + 24)) click 1
  window_shot "preferences-${tab%%:*}"
done
echo "overlay sign-in session: ok"
