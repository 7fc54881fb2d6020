#!/usr/bin/env bash
# The editor's chrome in the real shell with the real front end and the stand-in:
#   - "Copy link" of the document menu puts the document's web address (never the
#     app's own kestro-app:// address) on the clipboard;
#   - "Send via Email" reaches the system's mail handler (a recording one here), and
#     the app's own view stays on the document;
#   - "Print" shows GTK's print dialog (screenshot);
#   - Ctrl+F opens the find bar, Ctrl+Shift+E the translator's panel, Ctrl+Alt+U the
#     AI check (GTK's input method keeps Ctrl+Shift+U), and Ctrl+S opens no dialog.
# Runs inside scripts/desktop-session, holding port 8787.
# usage: editor_chrome_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
# changed <before.png> <after.png> <WxH+X+Y>: whether that part of the window looks different.
changed() {
  local diff
  diff=$(compare -metric AE -crop "$3" "$1" "$2" null: 2>&1 | cut -d' ' -f1)
  [ "${diff%.*}" -gt 200 ] 2>/dev/null
}
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }

# The system's mail handler: records the address it is asked to open.
export XDG_CONFIG_HOME=$T/config
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s/opened-urls\n' "$T" >"$T/record-url"
chmod 0755 "$T/record-url"
printf '[Desktop Entry]\nType=Application\nName=Mail recorder\nExec=%s/record-url %%u\nNoDisplay=true\nMimeType=x-scheme-handler/mailto;\n' "$T" \
  >"$XDG_DATA_HOME/applications/kestro-test-mail.desktop"
printf '[Default Applications]\nx-scheme-handler/mailto=kestro-test-mail.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
update-desktop-database "$XDG_DATA_HOME/applications" 2>/dev/null

start_standin
text="Rivers shape the land in every paragraph of this essay, carrying sediment and water across the plain to the sea."
seed="{\"email\":\"demo@kestro.test\",\"documents\":[{\"title\":\"Rivers\",\"content\":\"<h1>Rivers</h1><p>$text</p><p>$text</p>\"}]}"
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }

start_app
sign_in demo@kestro.test
poll 300 opened || fail "the app did not open the document"
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window ${WIDTH}x${HEIGHT}"
# The document menu sits left of the assistant's tier switcher (78 px, "Fluent" on the free
# plan) and the notification bell (36 px), the last controls of the top bar before the tools
# rail (48 px).
menu_x=$((X + WIDTH - 48 - 36 - 78 - 27))
menu_y=$((Y + 24))
text_x=$((X + WIDTH / 2))
text_y=$((Y + 240))
# menu_entry <name> <offset>: opens the document menu and clicks the entry that many
# pixels below the window's top (the menu's rows: Send via Email 231, Copy link 265, Print 367).
menu_entry() {
  xdotool mousemove --sync "$menu_x" "$menu_y" click 1
  sleep 0.8
  shot "menu-$1"
  xdotool mousemove --sync $((menu_x - 70)) $((Y + $2)) click 1
  sleep 0.3
}

# Copy link: the document's web address on the clipboard.
printf 'before' | xclip -selection clipboard
menu_entry copy-link 265
copied() { xclip -o -selection clipboard 2>/dev/null | grep -qE "^https?://[^ ]+/documents/$doc\$"; }
poll 50 copied || fail "Copy link left '$(xclip -o -selection clipboard 2>/dev/null)' on the clipboard"
echo "copy link: $(xclip -o -selection clipboard)"

# Send via Email: the mail handler gets the mail link; the app stays on the document.
menu_entry e-mail 231
mailed() { grep -q '^mailto:?subject=Rivers&body=' "$T/opened-urls" 2>/dev/null; }
poll 100 mailed || fail "the mail handler was not asked to open the mail link ($(cat "$T/opened-urls" 2>/dev/null))"
grep -q "documents%2F$doc" "$T/opened-urls" || fail "the mail body lacks the document's address: $(cat "$T/opened-urls")"
echo "e-mail: the mail handler opened $(head -c 90 "$T/opened-urls")…"

# Print: GTK's print dialog.
menu_entry print 367
printing() { [ -n "$(window_named '^Print$')" ]; }
poll 100 printing || { shot print-missing; fail "no print dialog"; }
sleep 1
shot print-dialog
echo "print: the print dialog shows"
dialog=$(window_named '^Print$')
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
poll 50 sh -c '[ -z "$(xdotool search --onlyvisible --name "^Print$" 2>/dev/null)" ]' || fail "the print dialog did not close"
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5

# Find: Ctrl+F with the caret in the text opens the find bar over the document.
xdotool mousemove --sync "$text_x" "$text_y" click 1
sleep 0.3
import -window "$window" "$T/before-find.png"
xdotool key --clearmodifiers ctrl+f
sleep 0.5
xdotool type --delay 30 "sediment"
xdotool key Return
sleep 0.5
import -window "$window" "$T/after-find.png"
shot find
changed "$T/before-find.png" "$T/after-find.png" "400x60+$((WIDTH - 48 - 400))+90" || fail "Ctrl+F showed no find bar"
xdotool key Escape
echo "find: Ctrl+F opens the find bar"

# Ctrl+S: swallowed, no save dialog.
xdotool key --clearmodifiers ctrl+s
sleep 1
[ -z "$(window_named 'Save')" ] || fail "Ctrl+S opened a save dialog"

# Ctrl+Shift+E: the translator's panel; Ctrl+Alt+U: the AI check.
import -window "$window" "$T/before-panel.png"
xdotool key --clearmodifiers ctrl+shift+e
sleep 0.8
import -window "$window" "$T/after-panel.png"
shot translate-panel
# The panel's title, at the top left of the panel beside the rail, in place of the top bar.
title_region="180x36+$((WIDTH - 48 - 580))+4"
changed "$T/before-panel.png" "$T/after-panel.png" "$title_region" || fail "Ctrl+Shift+E opened no panel"
cp "$T/after-panel.png" "$T/before-check.png"
xdotool key --clearmodifiers ctrl+alt+u
sleep 0.8
import -window "$window" "$T/after-check.png"
shot ai-check-panel
changed "$T/before-check.png" "$T/after-check.png" "$title_region" || fail "Ctrl+Alt+U did not switch the panel"
echo "shortcuts: Ctrl+S swallowed, Ctrl+Shift+E and Ctrl+Alt+U open their panels"

quit_app
echo "editor chrome in the shell: ok"
