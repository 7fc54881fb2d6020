#!/usr/bin/env bash
# The command palette in the real shell with the real front end and the stand-in:
# Ctrl+K opens the palette (its search reaches the stand-in as the writer types a
# title), Enter opens the hit with the caret in its text, and after Ctrl+K and Escape
# the caret is back there (typing changes the document). Then the same with the
# keyboard locked to its Russian group, as a Russian-speaking writer has it: Ctrl+K
# (the key that types "л" there), a Cyrillic title, Escape, and a document opened next.
# Runs inside scripts/desktop-session, holding port 8787.
# usage: palette_x11.sh <kestro-desktop> <kestro_xkb_lock_group> <kestro_xtest_keys> [<folder for screenshots>]
set -u
bin=$1
lock_group=$2
keys=$3
shots=${4:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
restore_layout() { "$lock_group" 0 2>/dev/null; setxkbmap -layout us 2>/dev/null; cleanup; }
trap restore_layout EXIT

# Group 0 is the US layout xdotool types on; group 1 the Russian one.
setxkbmap -layout us,ru || fail "setxkbmap failed"
start_standin
seed='{"email":"demo@kestro.test","documents":[{"title":"Rivers","content":"<p>Rivers carry sediment to the sea.</p>"},{"title":"Реки Сибири","content":"<p>Реки Сибири текут на север.</p>"}]}'
ids=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | cut -d'"' -f4)
doc=$(echo "$ids" | sed -n 1p)
doc_ru=$(echo "$ids" | sed -n 2p)
[ -n "$doc" ] && [ -n "$doc_ru" ] || fail "could not seed the documents"
opened_doc() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$1\""; }
opened() { opened_doc "$doc"; }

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

# The Russian group locked: keys go through XTest so the group stays as the writer set it.
"$lock_group" 1 || fail "could not lock the keyboard to the Russian group"
sleep 1
saved_in() { curl -fsS "$api/__control/documents/$1" | grep -q "$2"; }
"$keys" Control_L+k || fail "could not press Ctrl+K"
sleep 0.8
# "реки" on the Russian layout: the keys h t r b.
"$keys" h t r b || fail "could not type"
searched_ru() { curl -fsS "$api/__control/log" | grep -qi '"path":"/v1/documents/search","query":"?q=%D1%80%D0%B5%D0%BA%D0%B8'; }
poll 100 searched_ru || { shot palette-russian-missing; fail "on the Russian layout Ctrl+K opened no palette (no search for the Cyrillic title)"; }
sleep 0.8
shot palette-russian
"$keys" Escape
sleep 0.5
# "привет" (g h b d t n) lands in the document the palette was opened over.
"$keys" End space g h b d t n
poll 150 saved_in "$doc" "привет" || { shot caret-after-escape-russian; fail "after Escape on the Russian layout the caret was not back in the document"; }
echo "palette: Ctrl+K opens it on the Russian layout, a Cyrillic title is searched, Escape gives the caret back"

"$keys" Control_L+k h t r b || fail "could not open the palette again"
sleep 1.5
"$keys" Return
poll 100 opened_doc "$doc_ru" || { shot palette-russian-enter; fail "Enter on the Cyrillic hit did not open its document"; }
sleep 2
# "мир" (v b h) lands in the document opened next.
"$keys" End space v b h
poll 150 saved_in "$doc_ru" "мир" || { shot caret-after-open-russian; fail "the document opened next from the palette had no caret"; }
shot document-opened-russian
echo "palette: on the Russian layout the hit opens and the document opened next has the caret"
"$lock_group" 0

quit_app
echo "command palette in the shell: ok"
