#!/usr/bin/env bash
# The first steps of a new writer in the real shell against the stand-in:
#  1. "Sign up" on the sign-in screen leads to a page that is not built yet; Alt+Left
#     returns to sign-in and Alt+Right goes forward again (the shell's history keys);
#  2. signed in, the documents list draws a title "Übung" with its diaeresis: the
#     window showing "Übung" differs from the same window showing "Ubung" only above
#     the U, by at least the height of the marks (a clipped line draws them as "Ubung").
# Runs inside scripts/desktop-session and needs port 8787 (the embedded front end's
# server). usage: main_road_x11.sh <kestro-desktop> <folder for screenshots>
set -u
bin=$1
shots=$2
mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
requests() { curl -fsS "$api/__control/log" | grep -o "\"method\":\"GET\",\"path\":\"$1\"" | wc -l; }
more_than() { [ "$(requests "$1")" -gt "$2" ]; }  # more_than PATH N: more than N GETs of PATH so far
# Pixels that differ between two screenshots (a little fuzz for anti-aliasing).
differing() { compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | cut -d' ' -f1; }
shot() { sleep "${2:-1.5}"; import -window "$window" "$shots/$1.png" 2>/dev/null || fail "no screenshot $1"; }
# Waits until the window shows drawn content (not only its background), then takes the shot.
drawn_shot() {
  local spread
  for _ in $(seq 1 60); do
    import -window "$window" "$T/probe.png" 2>/dev/null &&
      spread=$(convert "$T/probe.png" -colorspace Gray -format '%[fx:standard_deviation]' info:) &&
      awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
    sleep 0.25
  done
  shot "$@"
}

start_standin
anon=$(grep -o '"eyJ[^"]*"' "$root/stand-in/src/areas/identity.ts" | head -1 | tr -d '"')
token=$(curl -fsS "$api/auth/v1/token?grant_type=password" -H "apikey: $anon" -H 'content-type: application/json' \
  -d '{"email":"demo@kestro.test","password":"kestro-demo-2026"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
doc=$(curl -fsS -X POST "$api/v1/documents" -H "authorization: Bearer $token" -H 'content-type: application/json' \
  -d '{"title":"Ubung","content":"<p>Erster Satz.</p>"}' | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not create the document"
# With the assistant's page switched off, "/" lands on the documents list after sign-in.
curl -fsS -X POST "$api/__control/flags" -H 'content-type: application/json' -d '{"modules":{"cowriter":"off"}}' >/dev/null ||
  fail "could not set the module flags"

# --- 1. Sign up, then back and forward with the history keys
start_app
poll 300 more_than /auth/v1/settings 0 || fail "the sign-in page did not load"
drawn_shot signin
# The e-mail field has the focus; the next two stops are the send button and "Sign up".
xdotool key Tab Tab Return
shot signup-placeholder
[ "$(differing "$shots/signin.png" "$shots/signup-placeholder.png")" -gt 5000 ] || fail "\"Sign up\" did not leave the sign-in page"
xdotool key alt+Left
shot back-to-signin
[ "$(differing "$shots/signin.png" "$shots/back-to-signin.png")" -lt 2000 ] || fail "Alt+Left did not return to sign-in"
xdotool key alt+Right
shot forward-to-placeholder
[ "$(differing "$shots/signup-placeholder.png" "$shots/forward-to-placeholder.png")" -lt 2000 ] ||
  fail "Alt+Right did not go forward to the placeholder"
xdotool key alt+Left
shot back-again

# --- 2. Sign in; the list shows "Ubung", then (after a rename and a new start) "Übung"
xdotool key ctrl+a
sign_in demo@kestro.test
poll 300 more_than /v1/documents 0 || fail "the documents list did not load after sign-in"
drawn_shot list-ubung 2.5
quit_app
curl -fsS -X PATCH "$api/v1/documents/$doc" -H "authorization: Bearer $token" -H 'content-type: application/json' \
  -d '{"title":"Übung"}' >/dev/null || fail "could not rename the document"
before=$(requests /v1/documents)
start_app
poll 300 more_than /v1/documents "$before" || fail "the documents list did not load on the second start"
drawn_shot list-uebung 2.5

# Within the page (the rail's icons may still be arriving), the marks are the only
# difference; a clipped line leaves none.
for name in list-ubung list-uebung; do convert "$shots/$name.png" -crop 880x740+260+50 +repage "$T/$name.png"; done
compare -fuzz 8% "$T/list-ubung.png" "$T/list-uebung.png" -compose src -highlight-color black \
  -lowlight-color white "$T/diff.png" 2>/dev/null
# The two dots of the diaeresis: two small marks side by side on one line.
convert "$T/diff.png" -negate -threshold 50% -define connected-components:verbose=true -connected-components 8 null: |
  awk 'NR > 1 && $NF == "gray(255)" { split($2, g, /[x+]/); print g[1], g[2], g[3], g[4] }' >"$T/marks"
dots=$(awk '{ w[NR] = $1; h[NR] = $2; x[NR] = $3; y[NR] = $4 }
  END { for (i = 1; i <= NR; i++) for (j = 1; j <= NR; j++)
          if (i != j && x[j] > x[i] && x[j] - x[i] <= 8 && (y[j] - y[i]) ^ 2 <= 1 && w[i] * h[i] >= 2 && w[j] * h[j] >= 2) {
            printf "%dx%d at %d,%d and %dx%d at %d,%d\n", w[i], h[i], x[i], y[i], w[j], h[j], x[j], y[j]; exit } }' "$T/marks")
[ -n "$dots" ] || fail "\"Übung\" is drawn without its diaeresis (differences: $(tr '\n' ';' <"$T/marks"))"
echo "the diaeresis of \"Übung\": $dots"
quit_app
echo "sign-up and back, and an unclipped \"Übung\": ok"
