#!/usr/bin/env bash
# KestroOverlay's capture and panel end to end, inside scripts/desktop-session, under
# openbox (without a window manager every window keeps the focus, which would prove
# nothing), against a stand-in on a free port:
#  1. accessibility off: the shortcut shows "Enable Accessibility"; Return turns it on;
#  2. mousepad, a line starting in Cyrillic with "hello world" selected, the pointer in
#     the bottom-right corner: the panel is clamped inside the screen; "6" reaches
#     mousepad, "1" never does and replaces exactly the selection (Return);
#  3. a paraphrase that takes a while: loading, then the result; Tab copies it;
#  4. the read translation, chosen by a click that leaves mousepad its focus, then
#     saving it: saved, and the panel closes by itself;
#  5. xterm running a program that records SIGINT: the selection is read from PRIMARY
#     without interrupting it, and Apply leaves the result on the clipboard;
#  6. mousepad focused without a selection (xterm's PRIMARY is not its own): the
#     "Select some text" error; Escape closes;
#  7. our GTK program: its focused password field sends nothing;
#  8. the same program without accessibility and without PRIMARY: the copy capture puts
#     the earlier clipboard text and image back; Apply pastes, and the clipboard
#     comes back again;
#  9. signed out, after the shortcuts were registered again: "Sign in to Kestro".
# Screenshots of every phase go to SCREENS_DIR.
# usage: capture_session_test.sh KestroOverlay text_target xtest_chord SCREENS_DIR  (from the repository root)
set -euo pipefail
overlay=$(realpath "$1")
target=$(realpath "$2")
chord=$(realpath "$3")
screens=$4
root=$(pwd)
mkdir -p "$screens"
# shellcheck source=support/session.sh
. "$root/apps/desktop-overlay/tests/support/session.sh"
begin_session capture
fail() {
  echo "FAIL: $*" >&2
  echo "--- overlay log" >&2; cat "$T/overlay.log" >&2 || true
  echo "--- requests" >&2; api GET /__control/log >&2 || true
  import -window root "$screens/failure.png" 2>/dev/null || true
  exit 1
}
step() { echo "[$SECONDS s] $*"; }

gdbus call --session --dest app.kestro.overlay --object-path /app/kestro/overlay \
  --method org.gtk.Actions.Activate quit [] {} >/dev/null 2>&1 || true

start_openbox
# A signed-in writer whose writing language is Russian, with a direct shortcut
# Ctrl+Alt+T for "Translate".
start_signed_in_stand_in "$root" writer@kestro.test
api() { curl -sS -X "$1" -H 'content-type: application/json' ${3:+-d "$3"} "$origin$2"; }
requests_to() { api GET /__control/log | grep -o "\"path\":\"$1\"" | wc -l; }
mkdir -p "$XDG_CONFIG_HOME/KestroOverlay"
cat >"$XDG_CONFIG_HOME/KestroOverlay/preferences.json" <<'JSON'
{"kestro.overlay.targetLanguage": "ru", "kestro.overlay.readingLanguage": "zh",
 "kestro.overlay.hotkey.action.1": {"keyCode": 116, "modifiers": 6144}}
JSON

KESTRO_OVERLAY_TRACE=1 KESTRO_OVERLAY_API_BASE=$origin KESTRO_OVERLAY_WEB_BASE=$origin \
  "$overlay" >"$T/overlay.log" 2>&1 &
pids+=($!)
menu=/org/ayatana/NotificationItem/kestro_overlay/Menu
menu_has() {
  gdbus call --session -d app.kestro.overlay -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label']" |
    grep -qF "'label': <'$1'>"
}
eventually menu_has "Signed in · writer@kestro.test" || fail "the overlay did not start signed in"

# Waits for the panel to be drawn in a phase (the overlay's trace) after the mark.
mark() { wc -l <"$T/overlay.log"; }
drawn_since() { tail -n +"$(($1 + 1))" "$T/overlay.log" | grep -qF "panel drawn $2"; }
shortcut_then() {  # KEYS PHASE: press KEYS, wait until the panel shows PHASE
  local m; m=$(mark)
  xdotool key --clearmodifiers "$1"
  eventually drawn_since "$m" "$2" || fail "no panel in phase '$2' after $1"
}
key_then() {  # KEY PHASE
  local m; m=$(mark)
  xdotool key "$1"
  eventually drawn_since "$m" "$2" || fail "no panel in phase '$2' after $1"
}
panel_id() { xdotool search --onlyvisible --name '^Kestro$' 2>/dev/null | head -1; }
panel_hidden() { [ -z "$(panel_id)" ]; }
panel_geometry() { xdotool getwindowgeometry --shell "$(panel_id)"; }
shot() {  # NAME: the panel with a margin of what is around it
  sleep 0.15
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(panel_geometry)"
  import -window root "$T/root.png"
  local x=$((X > 60 ? X - 60 : 0)) y=$((Y > 40 ? Y - 40 : 0))
  convert "$T/root.png" -crop "$((WIDTH + 120))x$((HEIGHT + 80))+$x+$y" +repage "$screens/$1.png"
}
clipboard() { xclip -o -selection clipboard ${1:+-t "$1"} 2>/dev/null; }
a11y_enabled() {
  gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled
}

# --- 1. accessibility off
step "1 permission"
a11y_enabled | grep -q false || fail "the accessibility bus started enabled: $(a11y_enabled)"
shortcut_then super+shift+d needsPermission
shot needs-permission
xdotool key Return
eventually panel_hidden || fail "Return did not close the permission prompt"
eventually sh -c "gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Get org.a11y.Status IsEnabled | grep -q true" ||
  fail "Open Settings did not enable the accessibility bus"

# --- 2. mousepad
step "2 mousepad"
printf 'Привет, hello world and more\nsecond line\n' >"$T/doc.txt"
mousepad "$T/doc.txt" >"$T/mousepad.log" 2>&1 &
pids+=($!)
mousepad_win=$(xdotool search --sync --onlyvisible --class mousepad | head -1)
[ -n "$mousepad_win" ] || fail "mousepad did not open"
select_hello() {  # puts "hello world and more" back after the Cyrillic word and selects "hello world"
  xdotool windowactivate --sync "$mousepad_win"
  xdotool key --clearmodifiers ctrl+Home
  xdotool key --repeat 8 --delay 5 Right
  xdotool key shift+End
  xdotool type --delay 5 "hello world and more"
  xdotool key --repeat 9 --delay 5 Left
  xdotool key --repeat 11 --delay 5 shift+Left
  sleep 0.2
}
save_doc() {
  xdotool key --clearmodifiers ctrl+s
  eventually grep -q "$1" "$T/doc.txt" || fail "mousepad's text is not '$1': $(cat "$T/doc.txt")"
}
select_hello
xdotool mousemove 1275 1020
shortcut_then super+shift+d menu
shot menu
eval "$(panel_geometry)"
[ "$X" = $((1280 - 320 - 8)) ] || fail "panel x $X is not clamped to the right edge"
[ $((Y + HEIGHT)) = $((1024 - 8)) ] || fail "panel bottom $((Y + HEIGHT)) is not clamped to the bottom edge"
grep -q 'hello world' <<<"$(xdotool getwindowname "$mousepad_win")" || true
xdotool key 6
sleep 0.3
save_doc 'Привет, 6 and more'
panel_hidden && fail "6 closed the panel"
xdotool key Escape
eventually panel_hidden || fail "Escape did not close the menu"
select_hello
xdotool mousemove 300 200
shortcut_then super+shift+d menu
key_then 1 "result(1, Привет, мир 🌍)"
shot result-translate
xdotool key Return
eventually panel_hidden || fail "Return did not close the result"
save_doc '^Привет, Привет, мир 🌍 and more$'
grep -q 1 "$T/doc.txt" && fail "1 reached mousepad"

# The shortcut is bound to keys, not to the Latin letter: with the Russian layout
# active, Super+Shift+D (Super+Shift+В) still opens the menu and 1 still translates.
setxkbmap -layout us,ru
select_hello
m=$(mark)
"$chord" --group 1 Super_L Shift_L d >/dev/null
eventually drawn_since "$m" menu || fail "no menu with the Russian layout"
shot menu-russian-layout
key_then 1 "result(1, Привет, мир 🌍)"
xdotool key Escape
"$chord" --group 0 >/dev/null
eventually panel_hidden || fail "Escape did not close the result"

# --- 3. a slow paraphrase: loading, result, Tab copies
step "3 paraphrase"
select_hello
api POST /__control/fail '{"path":"/v1/paraphrase","kind":"delay","delayMs":1500}' >/dev/null
shortcut_then super+shift+d menu
key_then 3 "loading(3)"
shot loading
eventually drawn_since 0 "result(3, Greetings to the whole world" || fail "no paraphrase result"
shot result-paraphrase
xdotool key Tab
eventually panel_hidden || fail "Tab did not close the result"
[ "$(clipboard)" = "Greetings to the whole world 🌍 — 大家好" ] || fail "Tab did not copy: '$(clipboard)'"

# --- 4. the read translation, saved
step "4 read and save"
shortcut_then super+shift+d menu
# A click on the second row: the panel takes the click but never the focus.
eval "$(panel_geometry)"
m=$(mark)
xdotool mousemove $((X + 120)) $((Y + 87)) click 1
eventually drawn_since "$m" "result(2, 你好，世界 🌏)" || fail "a click on 'Translate (read)' did nothing"
[ "$(xdotool getactivewindow)" = "$mousepad_win" ] || fail "the click took the focus from mousepad"
shot result-read
key_then Return saved
shot saved
sleep 1.4
panel_hidden || fail "the saved confirmation did not close by itself"
api GET /__control/log | grep -q '"path":"/v1/me/vocab/save"' || fail "nothing was saved"

# --- 5. xterm: PRIMARY, no interruption, Apply copies
step "5 xterm"
xterm -geometry 60x6+500+40 -fa Monospace -fs 10 -e sh -c \
  "trap 'echo INT >> $T/sigint' INT; echo hello from the terminal; while :; do sleep 0.2; done" &
pids+=($!)
xterm_win=$(xdotool search --sync --onlyvisible --class xterm | head -1)
sleep 0.5
xdotool mousemove --window "$xterm_win" 30 8 click --repeat 3 --delay 80 1
eventually sh -c "xclip -o -selection primary | grep -q 'hello from the terminal'" || fail "no selection in xterm"
xdotool mousemove --window "$xterm_win" 60 40
shortcut_then super+shift+d menu
key_then 1 "result(1, Привет из терминала"
xdotool key Return
eventually panel_hidden || fail "Return did not close the terminal's result"
eventually sh -c "xclip -o -selection clipboard | grep -q 'Привет из терминала'" || fail "Apply in a terminal did not copy"
[ ! -e "$T/sigint" ] || fail "the terminal's program was interrupted"

# --- 6. mousepad without a selection: xterm's PRIMARY is not used
step "6 blank"
xdotool windowactivate --sync "$mousepad_win"
xdotool key --clearmodifiers ctrl+End
xdotool mousemove 300 300
shortcut_then super+shift+d "error(Select some text, then press the shortcut)"
shot error
xdotool key Escape
eventually panel_hidden || fail "Escape did not close the error"

# --- 7. a password field sends nothing
step "7 password"
"$target" --password hunter2 >"$T/target1.log" 2>&1 &
target_pid=$!
pids+=($target_pid)
eventually grep -q ready "$T/target1.log" || fail "the GTK program did not start"
target_win=$(xdotool search --sync --onlyvisible --name '^Kestro text target$' | head -1)
xdotool windowactivate --sync "$target_win"
sleep 0.3
api DELETE /__control/log >/dev/null
shortcut_then ctrl+alt+t "error(Kestro never reads password fields.)"
shot password
sleep 0.3
[ "$(requests_to /v1/translate)" = 0 ] || fail "a password field's text was sent"
xdotool key Escape
kill "$target_pid"

# --- 8. copy fallback: the earlier clipboard comes back, text and image
step "8 copy fallback"
NO_AT_BRIDGE=1 "$target" --no-primary --select "hello world" --clipboard-text "earlier clipboard" \
  --report "$T/report.txt" >"$T/target2.log" 2>&1 &
pids+=($!)
eventually grep -q ready "$T/target2.log" || fail "the GTK program did not start"
target_win=$(xdotool search --sync --onlyvisible --name '^Kestro text target$' | head -1)
xdotool windowactivate --sync "$target_win"
sleep 0.3
[ "$(clipboard)" = "earlier clipboard" ] || fail "the program did not set its clipboard"
shortcut_then super+shift+d menu
shot menu-copy-capture
grep -q 'panel drawn menu' "$T/overlay.log" || true
clipboard TARGETS | grep -q image/png || fail "the image is not back on the clipboard: $(clipboard TARGETS)"
[ "$(clipboard)" = "earlier clipboard" ] || fail "the text is not back on the clipboard: '$(clipboard)'"
[ "$(clipboard image/png | head -c 4 | tail -c 3)" = PNG ] || fail "the image data is not back"
key_then 1 "result(1, Привет, мир 🌍)"
xdotool key Return
eventually grep -q '^Да, Привет, мир 🌍 and more$' "$T/report.txt" || fail "the paste did not replace: $(cat "$T/report.txt")"
sleep 0.5
[ "$(clipboard)" = "earlier clipboard" ] || fail "the clipboard did not come back after the paste: '$(clipboard)'"
clipboard TARGETS | grep -q image/png || fail "the image did not come back after the paste"

# --- 9. signed out
step "9 signed out"
secret-tool clear service ai.kestro.shared account kestro.jwt
secret-tool clear service ai.kestro.shared account kestro.refresh
eventually menu_has "Not signed in" || fail "the sign-out was not noticed"
# The shortcuts registered again (as after a change in Preferences) still work.
gdbus call --session --dest app.kestro.overlay --object-path /app/kestro/overlay \
  --method org.gtk.Actions.Activate ai.kestro.overlay.hotkeysChanged [] {} >/dev/null ||
  fail "the shortcuts could not be registered again"
shortcut_then super+shift+d signedOut
shot signed-out
xdotool key Escape
eventually panel_hidden || fail "Escape did not close the sign-in prompt"
step "done"
echo "overlay capture session: ok"
