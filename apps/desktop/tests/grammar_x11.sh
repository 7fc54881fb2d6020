#!/usr/bin/env bash
# The grammar check in the real shell, as a writer uses it: the app opens their
# document, the errors are underlined after the pause, a click on an underlined word
# opens its issue and Enter applies the fix (saved at once as a grammar fix), and
# Ctrl+. with the caret in a paragraph fixes that paragraph's nearest issue.
# Runs inside scripts/desktop-session. usage: grammar_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
. "$(dirname "$0")/real_shell_session.sh"
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; import -window "$window" "$shots/$1.png" 2>/dev/null; }; return 0; }

start_standin
# The demo writer's plan has its grammar words used up: give them a fresh month.
post /__control/billing '{"email":"demo@kestro.test","usage":{"grammar":0}}' >/dev/null || fail "could not reset the quota"
# A first paragraph of misspellings (a click anywhere on its first line lands on an
# underlined word), and a second one with one error after a long run of clean words.
first=$(printf 'teh %.0s' $(seq 1 40))
seed="{\"email\":\"demo@kestro.test\",\"documents\":[{\"title\":\"Grammar test\",\"content\":\"<p>${first% }</p><p>Our group meets every week in the library and he go to the lab on Monday.</p>\"}]}"
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
stored() { curl -fsS "$api/__control/documents/$doc"; }
scans() { curl -fsS "$api/__control/grammar" | grep -o '"text":' | wc -l; }
fix_saves() { curl -fsS "$api/__control/log" | grep -o "\"method\":\"PATCH\",\"path\":\"/v1/documents/$doc\"" | wc -l; }

start_app
sign_in demo@kestro.test
scanned() { [ "$(scans)" -gt 0 ]; }
poll 300 scanned || fail "the document was never checked"
sleep 1.5
shot grammar-underlined

# A press on the empty page below the text puts the caret at the end, in the second
# paragraph; Ctrl+. there, with nothing active, fixes its one issue.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 150)) click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+End
sleep 0.3
xdotool key --clearmodifiers ctrl+period
fixed_second() { stored | grep -q 'he goes to the lab'; }
poll 80 fixed_second || fail "Ctrl+. did not fix the nearest issue"
shot grammar-quick-fix
echo "Ctrl+.: fixed the nearest issue"

# A click on the first line, then Enter: the fix lands and is saved without waiting.
eval "$(xdotool getwindowgeometry --shell "$window")"
before=$(fix_saves)
text_x=$((X + WIDTH / 2))
top_y=$((Y + 158))
xdotool mousemove --sync "$text_x" "$top_y" click 1
sleep 0.8
shot grammar-popover
xdotool key --clearmodifiers Return
fixed_first() { ! stored | grep -q "<p>${first% }</p>"; }
poll 50 fixed_first || fail "Enter after the click did not apply a fix"
saved_at_once() { [ "$(fix_saves)" -gt "$before" ]; }
poll 30 saved_at_once || fail "the fix was not saved at once"
[ "$(stored | grep -o '<p>' | wc -l)" = 2 ] || fail "Enter typed a new paragraph instead of applying the fix"
echo "click and Enter: fixed and saved"

quit_app
echo "grammar in the shell: ok"
