#!/usr/bin/env bash
# The command palette in the real shell with the real front end and the stand-in:
# Ctrl+K opens the palette (its search reaches the stand-in as the writer types a
# title), Enter opens the hit with the caret in its text, and after Ctrl+K and Escape
# the caret is back there (typing changes the document).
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
poll 300 logged '"path":"/v1/documents"' || fail "the app did not reach the documents"
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"

# Ctrl+K, a typed title and Enter open the document.
xdotool key --clearmodifiers ctrl+k
sleep 0.8
xdotool type --delay 40 "Rivers"
searched() { curl -fsS "$api/__control/log" | grep -q '"path":"/v1/documents/search","query":"?q=Rivers'; }
poll 100 searched || { shot palette-missing; fail "Ctrl+K opened no palette (no document search as the title was typed)"; }
sleep 0.8
shot palette-open
xdotool key Return
poll 100 opened || { shot palette-enter; fail "Enter on the palette's hit did not open the document"; }
echo "palette: Ctrl+K opens it, its search reaches the server, Enter opens the hit"
sleep 2

# The document opened from the palette has the caret; so it has after Ctrl+K and Escape.
saved() { curl -fsS "$api/__control/documents/$doc" | grep -q "$typed"; }
typed_lands() {
  typed=$1
  xdotool key End
  xdotool type --delay 30 " $typed"
  poll 150 saved
}
typed_lands "Typed after opening." || { shot caret-after-open; fail "the document opened from the palette had no caret"; }
xdotool key --clearmodifiers ctrl+k
sleep 0.8
shot palette-again
xdotool key Escape
sleep 0.5
typed_lands "Typed after Escape." || { shot caret-after-escape; fail "after Escape the caret was not back in the document"; }
echo "palette: the caret is in the document after opening it and after Escape"

quit_app
echo "command palette in the shell: ok"
