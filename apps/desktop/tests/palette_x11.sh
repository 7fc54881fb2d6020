#!/usr/bin/env bash
# The command palette in the real shell with the real front end and the stand-in:
# Ctrl+K with the caret in a document opens the palette (its search reaches the
# stand-in as the writer types a title), Escape closes it, and the caret is back in
# the text (typing after it changes the document).
# Runs inside scripts/desktop-session, holding port 8787.
# usage: palette_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
post() { curl -fsS -X POST "$api$1" -H 'content-type: application/json' -d "$2"; }
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" 2>/dev/null; return 0; }

start_standin
seed='{"email":"demo@kestro.test","documents":[{"title":"Rivers","content":"<p>Rivers carry sediment to the sea.</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }

start_app
sign_in demo@kestro.test
poll 300 opened || fail "the app did not open the document"
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 240)) click 1
sleep 0.3

xdotool key --clearmodifiers ctrl+k
sleep 0.8
xdotool type --delay 40 "Rivers"
searched() { curl -fsS "$api/__control/log" | grep -q '"path":"/v1/documents/search","query":"?q=Rivers'; }
poll 100 searched || { shot palette-missing; fail "Ctrl+K opened no palette (no document search as the title was typed)"; }
sleep 0.5
shot palette-open
echo "palette: Ctrl+K opens it and its search reaches the server"

xdotool key Escape
sleep 0.5
xdotool key End
xdotool type --delay 30 " Typed after the palette."
saved() { curl -fsS "$api/__control/documents/$doc" | grep -q 'Typed after the palette.'; }
poll 150 saved || { shot caret-missing; fail "after Escape the caret was not back in the document"; }
echo "palette: Escape closes it and the caret is back in the text"

quit_app
echo "command palette in the shell: ok"
