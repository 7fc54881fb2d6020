#!/usr/bin/env bash
# The assistant in the real shell, as a writer uses it: the app opens their document,
# Ctrl+Shift+A opens the assistant panel, Ctrl+J puts the caret in its composer, a
# question about grammar streams an answer with the grammar card, the thread is stored
# with the session, the card's "Fix all" fixes the document, and Ctrl+Shift+X asks
# for a continuation.
# Runs inside scripts/desktop-session. usage: cowriter_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
. "$(dirname "$0")/real_shell_session.sh"
shot() { [ -n "$shots" ] && { mkdir -p "$shots"; import -window "$window" "$shots/$1.png" 2>/dev/null; }; return 0; }

start_standin
post /__control/billing '{"email":"demo@kestro.test","usage":{"cowriter":0}}' >/dev/null || fail "could not reset the message quota"
seed='{"email":"demo@kestro.test","documents":[{"title":"Assistant test","content":"<p>She has a apple and i like it.</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
runs() { curl -fsS "$api/__control/assistant/runs"; }

start_app
sign_in demo@kestro.test
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }
open_by_title "Assistant test" opened || { shot not-opened; fail "the app did not open the document"; }
sleep 2
# The panel opens on Ctrl+Shift+A (its session list may come from what the assistant's
# page already read): the prompt typed into its composer below is what proves it.
xdotool key --clearmodifiers ctrl+shift+a
sleep 1.5
shot cowriter-panel
xdotool key --clearmodifiers ctrl+j
sleep 0.5
xdotool type --delay 20 "Check the grammar please"
xdotool key Return
completed() { runs | grep -q '"status":"completed"'; }
poll 150 completed || fail "the message did not run to its end"
stored_thread() { logged '"/v1/cowriter/sessions/ses_'; }
poll 100 stored_thread || fail "the panel did not read the stored thread"
sleep 1.5
shot cowriter-grammar-answer
runs | grep -q '"prompt":"Check the grammar please"' || fail "the composer did not send the typed prompt"
echo "assistant panel: streamed and stored"

# "Fix all" on the grammar card (left in the card, below its two issues) fixes and saves the text.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 619)) $((Y + 277)) click 1
fixed() { curl -fsS "$api/__control/documents/$doc" | grep -q 'She has an apple and I like it.'; }
poll 150 fixed || { shot fix-all-missed; fail "Fix all did not fix and save the document"; }
shot cowriter-fixed
echo "grammar card: Fix all applied and saved"

# "Continue / expand" (Ctrl+Shift+X) asks the assistant to continue the text.
xdotool key --clearmodifiers ctrl+shift+x
continued() { runs | grep -q '"skillId":"continue"'; }
poll 100 continued || { shot continue-missed; fail "Ctrl+Shift+X did not ask for a continuation"; }
# The document has text, so the request continues it rather than asking for an opening.
runs | grep -q '"prompt":"Continue this text naturally:' || fail "the continuation did not continue the document's text"
sleep 1.5
shot cowriter-continue
echo "continue / expand: sent"

quit_app
echo "assistant in the shell: ok"
