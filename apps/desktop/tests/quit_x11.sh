#!/usr/bin/env bash
# Quitting gives the page its chance to save, with the fixture build of the shell
# (its page's "before-quit" listener takes as long as a launch link asks):
# - the quit action, SIGTERM, SIGINT, SIGHUP and closing the window each ask the page
#   and end the program, status 0, only once the page has saved;
# - a page that does not answer is given up on after the shell's deadline;
# - a second SIGTERM while the shell waits ends it at once.
# Runs inside scripts/desktop-session. usage: quit_x11.sh <kestro-desktop-fixture>
set -u
bin=$1
T=$(mktemp -d /tmp/kestro-quit.XXXXXX)
pid=
wm=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- app output:" >&2; cat "$T/out" >&2 2>/dev/null; exit 1; }
wait_for_line() {  # wait_for_line <pattern> [tries of 0.05 s]
  for _ in $(seq 1 "${2:-200}"); do
    grep -q -- "$1" "$T/out" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
now_ms() { date +%s%3N; }
# exits_within <ms>: waits for the app to end, at most <ms>; sets rc.
exits_within() {
  local deadline=$(($(now_ms) + $1))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(now_ms)" -gt "$deadline" ] && return 1
    sleep 0.02
  done
  wait "$pid"; rc=$?; pid=
  return 0
}
# start <save ms>: the app with a page whose save before quitting takes that long.
start() {
  "$bin" "kestro://fixture/quit-delay?ms=$1" >"$T/out" 2>&1 &
  pid=$!
  wait_for_line "auth-callback kestro://fixture/quit-delay" || fail "the fixture page did not load"
}
printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay"
chmod 0755 "$T/KestroOverlay"
export KESTRO_OVERLAY_APP="$T/KestroOverlay"

quit_action() {
  gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
}
for way in action TERM INT HUP; do
  start 700
  t0=$(now_ms)
  if [ $way = action ]; then quit_action; else kill -$way "$pid"; fi
  exits_within 6000 || fail "$way: the app did not end"
  took=$(($(now_ms) - t0))
  [ $rc = 0 ] || fail "$way: the app exited $rc"
  grep -q "before-quit" "$T/out" || fail "$way: the page was not asked to save"
  grep -q "saved before quit" "$T/out" || fail "$way: the app ended before the page had saved"
  [ $took -ge 600 ] || fail "$way: ended after $took ms, before the page's save"
done

# Closing the window through the window manager.
openbox --sm-disable >"$T/wm" 2>&1 &
wm=$!
start 700
window=$(xdotool search --onlyvisible --name '^Kestro Desktop$' | head -1)
for _ in $(seq 1 100); do
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 && break
  sleep 0.05
done
xdotool key alt+F4
exits_within 6000 || fail "close: the app did not end"
[ $rc = 0 ] || fail "close: the app exited $rc"
grep -q "saved before quit" "$T/out" || fail "close: the app ended before the page had saved"
kill "$wm"; wait "$wm" 2>/dev/null; wm=

# A page that never answers: the deadline ends the wait.
start 600000
t0=$(now_ms)
kill -TERM "$pid"
wait_for_line "before-quit" || fail "the page was not asked to save"
exits_within 9000 || fail "the app kept waiting for a page that does not answer"
took=$(($(now_ms) - t0))
[ $rc = 0 ] || fail "deadline: the app exited $rc"
[ $took -ge 3500 ] || fail "gave up on the page after $took ms"

# A second SIGTERM while waiting ends it at once.
start 600000
kill -TERM "$pid"
wait_for_line "before-quit" || fail "the page was not asked to save"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the first SIGTERM did not wait for the page"
t0=$(now_ms)
kill -TERM "$pid"
exits_within 1500 || fail "the second SIGTERM did not end the app at once"
[ $rc = 0 ] || fail "second SIGTERM: the app exited $rc"
echo "quit: ok ($(($(now_ms) - t0)) ms after the second SIGTERM)"
