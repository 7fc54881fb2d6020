#!/usr/bin/env bash
# Editor content in the real shell with the real front end and the stand-in:
#   - a PNG put on the X clipboard by another program (xclip) pastes into the document,
#     uploads as the document's image, and the stored picture is loaded and drawn;
#   - "/equation" opens the equation editor (its math field loads on first use), a
#     keystroke edits the formula and Enter applies it to the stored text (screenshot).
# Runs inside scripts/desktop-session, holding port 8787.
# usage: editor_content_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
stored() { curl -fsS "$api/__control/documents/$doc"; }

start_standin
seed='{"email":"demo@kestro.test","documents":[{"title":"Rivers","content":"<h1>Rivers</h1><p>The delta grows every year as the river carries sediment from the mountains across the wide plain and lays it down where the water slows near the sea.</p>"}]}'
doc=$(post /__control/documents/seed "$seed" | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the document"
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }

start_app
sign_in demo@kestro.test
poll 300 opened || fail "the app did not open the document"
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
# The paragraph under the title: click in it and go to its end.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 262)) click 1
sleep 0.3
xdotool key ctrl+End Return

# A picture on the clipboard, as a screenshot tool leaves it.
convert -size 240x120 xc:steelblue -fill white -draw "rectangle 60,30 180,90" png:"$T/shot.png"
# xclip stays to serve the selection: it must not hold the test's output open, and it
# ends with the test.
xclip -selection clipboard -t image/png -i "$T/shot.png" >/dev/null 2>&1 </dev/null &
clipboard_owner=$!
trap 'kill "$clipboard_owner" 2>/dev/null; cleanup' EXIT
sleep 0.8
xdotool key --clearmodifiers ctrl+v
uploaded() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"POST\",\"path\":\"/v1/documents/$doc/images\""; }
poll 100 uploaded || { shot paste-missing; fail "the pasted picture was not uploaded: $(stored | head -c 700)"; }
ready() { stored | grep -q 'data-upload-state=\\"ready\\"[^>]*><img[^>]*width=\\"240\\" height=\\"120\\"'; }
poll 150 ready || fail "the stored document has no uploaded picture: $(stored | head -c 600)"
# The stored picture is loaded by the page itself (before any fetch of this test's) and
# drawn: the steel-blue of the pasted picture is on screen.
loaded_picture() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/document-images/"; }
poll 100 loaded_picture || { shot picture-not-loaded; fail "the app never loaded the stored picture"; }
drawn() {
  import -window root "$T/screen.png" 2>/dev/null || return 1
  local blue
  blue=$(convert "$T/screen.png" -fuzz 3% -fill black +opaque steelblue -fill white -opaque steelblue -format "%[fx:round(mean*w*h)]" info:)
  [ "${blue:-0}" -gt 5000 ]
}
poll 50 drawn || { shot picture-not-drawn; fail "the stored picture was loaded but is not drawn"; }
shot pasted-picture
image_url=$(stored | grep -o 'http://127.0.0.1:8787/v1/document-images/[^\\"]*' | head -1)
[ -n "$shots" ] && curl -fsS "$image_url" -o "$shots/stored-picture.png"
echo "paste: a PNG from the X clipboard uploaded and stored as 240x120"

# The equation editor from the slash menu.
xdotool key ctrl+End Return
xdotool type --delay 40 "/equation"
sleep 0.4
xdotool key Return
field() { stored | grep -q '\$x\$'; }
poll 100 field || fail "/equation put no formula in the document: $(stored | head -c 600)"
sleep 2
shot equation-editor
# The field starts with its formula selected: End, then the writer's keys.
xdotool key End
xdotool type --delay 60 "+1"
sleep 0.3
xdotool key Return
applied() { stored | grep -q '\$x+1\$'; }
poll 100 applied || { shot equation-not-applied; fail "the equation editor did not apply x+1: $(stored | head -c 800)"; }
sleep 1
shot equation-applied
echo "equation: /equation opened the editor, x+1 applied"

quit_app
echo "editor content in the shell: ok"
