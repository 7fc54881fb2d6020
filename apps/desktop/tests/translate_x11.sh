#!/usr/bin/env bash
# Inline translation in the real shell, as the demo writer (Spanish native, English
# target) meets it: "casa" and a space in an English sentence brings English candidates
# under the word (Down and Enter put the second in place, saved with the document), and
# holding Shift over an English word opens its card at once.
# Runs inside scripts/desktop-session. usage: translate_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
. "$(dirname "$0")/real_shell_session.sh"
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; import -window "$window" "$shots/$1.png" 2>/dev/null; }; return 0; }

start_standin
seed='{"email":"demo@kestro.test","documents":[{"title":"Translate test","content":"<p>I live in a</p><p>'"$(printf 'house %.0s' $(seq 1 60))"'</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
stored() { curl -fsS "$api/__control/documents/$doc"; }
asked() { curl -fsS "$api/__control/log" | grep -q "\"text\":\"$1\",\"source_language\":\"$2\""; }

start_app
sign_in demo@kestro.test
loaded() { logged "\"/v1/documents/$doc\""; }
poll 300 loaded || fail "the document did not open"
sleep 2

# Shift over an English word: a card at once. The second paragraph is "house" over
# five lines, so a point well under the first line lands on one, with or without the
# banner above the text.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 278))
sleep 0.8
hovered_plainly() { asked house en; }
hovered_plainly && fail "a plain hover over an English word asked for a translation"
xdotool keydown shift
poll 50 asked house en || { xdotool keyup shift; fail "Shift over an English word opened no card"; }
sleep 0.8
shot translate-shift-hover
xdotool keyup shift
echo "Shift over house: card opened"


# The caret at the end of the first line, then a Spanish word and a space.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 278)) click 1
sleep 0.3
xdotool key --clearmodifiers ctrl+Home End
xdotool type --delay 60 " casa "
poll 80 asked casa es || fail "typing casa asked for no translation"
sleep 1
shot translate-inline-word
xdotool key --clearmodifiers Down Return
replaced() { stored | grep -q 'I live in a home'; }
poll 100 replaced || fail "Down and Enter did not put the second candidate in place"
echo "casa: candidates shown, the second one chosen and saved"

quit_app
echo "inline translation in the shell: ok"
