#!/usr/bin/env bash
# Suggesting mode in the real shell with the real front end and the stand-in: the
# writer switches it on in the status bar, double-clicks a word and types another one
# over it with real keys (XTest). The word stays, struck through, the new one follows
# it as an insertion, and the autosave stores both as the writer's suggestions.
# Runs inside scripts/desktop-session, holding port 8787.
# usage: track_changes_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
shot() { [ -n "$shots" ] && import -window "$window" "$shots/$1.png" 2>/dev/null; return 0; }
# changed <before.png> <after.png> <WxH+X+Y>: whether that part of the window looks different.
changed() {
  local diff
  diff=$(compare -metric AE -crop "$3" "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${diff%.*}" -gt 200 ] 2>/dev/null
}

start_standin
seed='{"email":"demo@kestro.test","documents":[{"title":"Fox","content":"<p>The quick brown fox jumps over the lazy dog.</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
stored() { curl -fsS "$api/__control/documents/$doc"; }
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }

start_app
sign_in demo@kestro.test
listed() { logged '"method":"GET","path":"/v1/documents"'; }
poll 300 listed || fail "the app did not list the documents"
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window ${WIDTH}x${HEIGHT}"
open_by_title "Fox" opened || { shot not-opened; fail "the app did not open the document"; }
sleep 3

# The switch sits in the status bar after the counts (about 564 px from the left at
# 1200 px); the banner it shows over the text tells that it took.
banner_region="400x40+$((WIDTH / 2 - 200))+95"
import -window "$window" "$T/before-switch.png"
switched=no
for dx in 0 -12 12 -24 24; do
  xdotool mousemove --sync $((X + 564 + dx)) $((Y + HEIGHT - 15)) click 1
  sleep 0.6
  import -window "$window" "$T/after-switch.png"
  if changed "$T/before-switch.png" "$T/after-switch.png" "$banner_region"; then switched=yes; break; fi
done
[ "$switched" = yes ] || { shot switch-missing; fail "the status bar's switch showed no suggesting banner"; }
echo "suggesting mode: on"

# Double-click "quick" (the second word of the first line) and type over it.
xdotool mousemove --sync $((X + 425)) $((Y + 157)) click --repeat 2 --delay 80 1
sleep 0.4
xdotool type --delay 60 "slow"
sleep 0.5
shot suggesting-retyped
tracked() {
  stored | grep -q 'data-tc=\\"deletion\\"[^>]*>quick</span><span[^>]*data-tc=\\"insertion\\"[^>]*>slow</span>' ||
    stored | grep -q 'data-tc-id=[^>]*data-tc=\\"deletion\\"[^>]*>quick</span><span[^>]*>slow</span>'
}
poll 150 tracked || fail "the stored text holds no tracked retype: $(stored | grep -o '<p>[^"]*</p>' | head -c 600)"
echo "retyped word: stored as a deletion and an insertion"

quit_app
echo "track changes in the shell: ok"
