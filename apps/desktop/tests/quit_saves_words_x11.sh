#!/usr/bin/env bash
# No lost words at quit, in the real shell with the real front end and the stand-in:
# the writer signs in, the app opens their document, they type, and the app is quit
#   (a) by its quit action right after the last key, and
#   (b) by SIGTERM 300 ms after the last key (a logout);
# every typed word is then on the server's document. The shell waits for the page's
# flush; when the page kept the words on this computer instead (the flush answers as
# soon as the server or the local journal has them), the next start saves them back,
# and the test counts them after that start.
# Runs inside scripts/desktop-session. usage: quit_saves_words_x11.sh <kestro-desktop>
set -u
bin=$1
. "$(dirname "$0")/real_shell_session.sh"

start_standin
# The writer's document: long enough (20 words) to be the one the app opens at start.
seed='{"email":"demo@kestro.test","documents":[{"title":"Quitting test","content":"<p>The first paragraph of this essay has more than twenty words so that the app opens it at start for the writer today.</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"

server_text() { curl -fsS "$api/__control/documents/$doc"; }
# missing <words...>: the words the server's document (or a version of it) lacks.
missing() {
  local text
  text=$(server_text)
  for w in "$@"; do grep -q "$w" <<<"$text" || printf '%s ' "$w"; done
}
all_saved() { [ -z "$(missing "$@")" ]; }
reads() { curl -fsS "$api/__control/log" | grep -o "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\"" | wc -l; }
# type_words <tag> <reads before the start>: once the app has read the document again,
# types eight unique words at its end; sets words.
type_words() {
  words=()
  for i in 1 2 3 4 5 6 7 8; do words+=("quit$1word$i"); done
  local seen=$2
  opened_document() { [ "$(reads)" -gt "$seen" ]; }
  poll 300 opened_document || fail "the app did not open the document"
  sleep 1.5
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT / 3)) click 1
  sleep 0.3
  xdotool key --clearmodifiers ctrl+End
  xdotool type --delay 40 " ${words[*]}"
}
# check_saved <case>: every typed word on the server, at once or after the next start.
check_saved() {
  if all_saved "${words[@]}"; then
    echo "$1: all ${#words[@]} words on the server when the app had ended"
    return
  fi
  echo "$1: words kept on this computer at quit: $(missing "${words[@]}")"
  start_app
  poll 300 all_saved "${words[@]}" || fail "$1: words lost: $(missing "${words[@]}")"
  echo "$1: saved back at the next start"
  quit_app
}
before=$(reads)
start_app
sign_in demo@kestro.test

# (a) The quit action right after the last key.
type_words a "$before"
quit_app
check_saved "(a) quit action"

# (b) SIGTERM 300 ms after the last key.
before=$(reads)
start_app
type_words b "$before"
sleep 0.3
kill -TERM "$app"
exits_within 100 || fail "(b) the app did not end after SIGTERM"
[ "$rc" = 0 ] || fail "(b) the app exited $rc"
check_saved "(b) SIGTERM"
echo "quit saves words: ok"
