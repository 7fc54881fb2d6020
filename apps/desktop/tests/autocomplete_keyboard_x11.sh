#!/usr/bin/env bash
# Treat as my language in the real shell, with the keyboard locked to its Spanish group:
# a Spanish-speaking writer types "muy buenos" on the Spanish layout (raw XTest keys, so
# the group stays locked) and presses Ctrl+Shift+1. The suggestion request the page
# sends carries the shell's keyboard language as its client hint, and Tab takes the
# English in place of the Spanish words.
# Runs inside scripts/desktop-session and needs port 8787.
# usage: autocomplete_keyboard_x11.sh <kestro-desktop> <kestro_xkb_lock_group> <kestro_xtest_keys> [<folder for screenshots>]
set -u
bin=$1
lock_group=$2
keys=$3
shots=${4:-}
export LANG=en_US.UTF-8 LANGUAGE=en_US
. "$(dirname "$0")/real_shell_session.sh"
restore_layout() { "$lock_group" 0 2>/dev/null; setxkbmap -layout us 2>/dev/null; cleanup; }
trap restore_layout EXIT
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; import -window "$window" "$shots/$1.png" 2>/dev/null; }; return 0; }

setxkbmap -layout us,es || fail "setxkbmap failed"
start_standin
post /__control/flags '{"runtime":{"autocompleteEnabled":true}}' >/dev/null || fail "could not turn suggestions on"
email="bilingual-$$@kestro.test"
post /__control/identity/users "{\"email\":\"$email\",\"password\":\"pw-12345678\",\"onboardingCompleted\":true,\"nativeLanguage\":\"es\",\"targetLanguage\":\"en\",\"occupation\":\"student\"}" >/dev/null ||
  fail "could not create the writer"
seed="{\"email\":\"$email\",\"documents\":[{\"title\":\"Remote work\",\"content\":\"<p>Remote teams meet less often than office teams, and they write to each other more than they talk. In this paper, the results were</p>\"}]}"
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"

start_app
sign_in "$email"
poll 300 logged '"path":"/v1/documents"' || fail "the documents list did not load after sign-in"
# Opened again while signed in, the app lands on the writer's last document.
quit_app
start_app
poll 300 logged "\"path\":\"/v1/documents/$doc\"" || fail "the document did not open"
sleep 1.5
# The caret at the end of the text: a press below the text puts it there (a banner over
# the page may move the text down while the page settles, so no line is aimed at).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+End
sleep 0.3

"$lock_group" 1 || fail "could not lock the keyboard to the Spanish group"
# The shell tells the page of the new keyboard language; give it a moment.
sleep 1
"$keys" space m u y space b u e n o s || fail "could not type"
sleep 0.3
"$keys" Control_L+Shift_L+1 || fail "could not press Ctrl+Shift+1"
hinted() { curl -fsS "$api/__control/autocomplete" | grep -q '"client_hint"'; }
poll 100 hinted || fail "no suggestion request carried a client hint: $(curl -fsS "$api/__control/autocomplete")"
hint=$(curl -fsS "$api/__control/autocomplete" | grep -o '"client_hint":{[^}]*}' | tail -1)
echo "$hint" | grep -q '"surface":"desktop_app_macos"' || fail "the hint names no desktop surface: $hint"
echo "$hint" | grep -q '"keyboard_language":"es"' || fail "the hint does not carry the Spanish keyboard: $hint"
echo "$hint" | grep -q '"keyboard_source":"os"' || fail "the hint does not say the keyboard came from the system: $hint"
curl -fsS "$api/__control/autocomplete" | grep -q '"fragment":"muy buenos"' || fail "the request did not carry the Spanish words"
sleep 0.8
shot autocomplete-spanish-keyboard
echo "the suggestion request carried $hint"

# Tab takes the English in place of the Spanish words, and the document saves it.
"$keys" Tab || fail "could not press Tab"
replaced() { curl -fsS "$api/__control/documents/$doc" | grep -q 'the results were very good'; }
poll 100 replaced || fail "Tab did not put the English in place of the Spanish words"
curl -fsS "$api/__control/documents/$doc" | grep -q 'muy buenos' && fail "the Spanish words are still in the saved document"
shot autocomplete-replaced
echo "Tab replaced the Spanish words"
"$lock_group" 0
quit_app
