#!/usr/bin/env bash
# Shortcut to panel shown: from the XTest press of Super+Shift+D to the first draw of
# the panel (the overlay's trace, same monotonic clock), over N runs each for
#   - the accessibility path (mousepad with a selection; budget 100 ms),
#   - the PRIMARY path (xterm with a selection; budget 100 ms),
#   - the copy path (our GTK program without accessibility or PRIMARY; bound 400 ms).
# Prints median and p95 per path. Runs in its own private desktop session under openbox.
# usage: apps/desktop-overlay/bench/hotkey_bench.sh [runs] [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
runs=${1:-20}
build=${2:-$root/build}
if [ -z "${KESTRO_BENCH_INSIDE:-}" ]; then
  export KESTRO_BENCH_INSIDE=1
  exec "$root/scripts/desktop-session" "$0" "$runs" "$build"
fi
bin=$build/apps/desktop-overlay
# shellcheck source=../tests/support/session.sh
. "$root/apps/desktop-overlay/tests/support/session.sh"
begin_session bench
fail() { echo "hotkey bench: $*" >&2; tail -5 "$T/overlay.log" >&2 || true; exit 1; }

start_openbox
start_signed_in_stand_in "$root" bench@kestro.test
gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.freedesktop.DBus.Properties.Set \
  org.a11y.Status IsEnabled '<true>' >/dev/null
KESTRO_OVERLAY_TRACE=1 KESTRO_OVERLAY_API_BASE=$origin "$bin/KestroOverlay" >"$T/overlay.log" 2>&1 &
pids+=($!)
eventually gdbus call --session -d app.kestro.overlay -o /org/ayatana/NotificationItem/kestro_overlay/Menu \
  -m com.canonical.dbusmenu.GetLayout -- 0 -1 "['label']" || fail "the overlay did not start"
sleep 1

panel_hidden() { [ -z "$(xdotool search --onlyvisible --name '^Kestro$' 2>/dev/null)" ]; }
# One run: press, wait for the menu's draw, print the milliseconds, close the panel.
once() {
  local lines t0 drawn
  lines=$(wc -l <"$T/overlay.log")
  t0=$("$bin/kestro_overlay_xtest_chord" Super_L Shift_L d)
  for _ in $(seq 1 400); do
    drawn=$(tail -n +"$((lines + 1))" "$T/overlay.log" | grep -oP 'panel drawn menu at \K[0-9]+' | head -1 || true)
    [ -n "$drawn" ] && break
    sleep 0.01
  done
  [ -n "$drawn" ] || fail "no menu after the shortcut"
  echo "$(((drawn - t0) / 100))" | sed -E 's/([0-9])$/.\1/'
  xdotool key Escape
  eventually panel_hidden || fail "the panel did not close"
  sleep 0.1
}
report() {  # NAME BUDGET_MS < values
  sort -n | awk -v name="$1" -v budget="$2" '{ v[NR] = $1 } END {
    p95 = v[int(NR * 0.95 + 0.999)]; med = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%-22s median %6.1f ms   p95 %6.1f ms   budget %d ms   %s\n", name, med, p95, budget, (p95 <= budget ? "ok" : "OVER") }'
}
measure() {  # NAME BUDGET
  local name=$1 budget=$2
  once >/dev/null  # warm-up: the first capture of a program connects to it
  for _ in $(seq 1 "$runs"); do once; done | report "$name" "$budget"
}

printf 'Привет, hello world and more\n' >"$T/doc.txt"
mousepad "$T/doc.txt" >/dev/null 2>&1 &
pids+=($!)
win=$(xdotool search --sync --onlyvisible --class mousepad | head -1)
xdotool windowactivate --sync "$win" key --clearmodifiers ctrl+Home key --repeat 8 Right key --repeat 11 shift+Right
xdotool mousemove 200 200
measure "accessibility (mousepad)" 100

xterm -geometry 60x6+500+40 -fa Monospace -fs 10 -e sh -c 'echo hello from the terminal; exec sleep 3600' &
pids+=($!)
win=$(xdotool search --sync --onlyvisible --class xterm | head -1)
sleep 0.5
xdotool mousemove --window "$win" 30 8 click --repeat 3 --delay 80 1
measure "PRIMARY (xterm)" 100

NO_AT_BRIDGE=1 "$bin/kestro_overlay_text_target" --no-primary --select "hello world" >"$T/target.log" 2>&1 &
pids+=($!)
eventually grep -q ready "$T/target.log" || fail "the GTK program did not start"
win=$(xdotool search --sync --onlyvisible --name '^Kestro text target$' | head -1)
xdotool windowactivate --sync "$win"
sleep 0.3
measure "copy (GTK, no AT-SPI)" 400
