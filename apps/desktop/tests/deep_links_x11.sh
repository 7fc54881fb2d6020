#!/usr/bin/env bash
# Single instance and deep links, with the fixture build of the shell:
# - without a display the app fails with "error while running Kestro Desktop";
# - an overlay that cannot be started does not keep the window from opening;
# - a link given at launch reaches the page once it listens;
# - a second start with three links delivers three "auth-callback" events in order,
#   text unchanged (bytes that are not UTF-8 become U+FFFD), exits 0 and opens no
#   second window;
# - the installed .desktop file makes `gio open kestro://...` reach the running app.
# Runs inside scripts/desktop-session.
set -u
bin=$1
T=$(mktemp -d /tmp/kestro-deep-links.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- app output:" >&2; cat "$T/out" >&2 2>/dev/null; exit 1; }
wait_for_line() {  # wait_for_line <count> <pattern>
  for _ in $(seq 1 200); do
    [ "$(grep -c -- "$2" "$T/out" 2>/dev/null)" -ge "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

env -u DISPLAY "$bin" >"$T/nodisplay" 2>&1 && fail "started without a display"
grep -q "error while running Kestro Desktop" "$T/nodisplay" || fail "no start-up error: $(cat "$T/nodisplay")"

# An overlay that exists but cannot be executed.
printf 'not a program\n' >"$T/KestroOverlay"
chmod 0644 "$T/KestroOverlay"
export KESTRO_OVERLAY_APP="$T/KestroOverlay"

"$bin" 'kestro://launch?code=0' >"$T/out" 2>"$T/err" &
pid=$!
wait_for_line 1 "kestro-test-log: ready" || fail "the fixture page did not load"
wait_for_line 1 "auth-callback kestro://launch?code=0" || fail "the launch link did not reach the page"

"$bin" 'kestro://auth?code=a&state=b' 'KESTRO://Host/P%20a?q=a+b#F' 'https://not-a-deep-link/' $'kestro://x?\xff' \
  >"$T/second" 2>&1
rc=$?
[ $rc = 0 ] || fail "second start exited $rc: $(cat "$T/second")"
wait_for_line 4 "auth-callback" || fail "the links of the second start did not arrive"

# The .desktop file, pointed at this build, registered as the kestro: handler.
apps="$XDG_DATA_HOME/applications"
mkdir -p "$apps"
sed "s|^Exec=kestro-desktop|Exec=$bin|" "$(dirname "$0")/../packaging/app.kestro.desktop.desktop" >"$apps/app.kestro.desktop.desktop"
update-desktop-database "$apps" 2>/dev/null
xdg-mime default app.kestro.desktop.desktop x-scheme-handler/kestro
gio open 'kestro://auth?code=c&state=d' || fail "gio open failed"
wait_for_line 5 "auth-callback" || fail "the link opened through the desktop file did not arrive"

replacement=$'\xef\xbf\xbd'  # U+FFFD
expected="auth-callback kestro://launch?code=0
auth-callback kestro://auth?code=a&state=b
auth-callback KESTRO://Host/P%20a?q=a+b#F
auth-callback kestro://x?$replacement
auth-callback kestro://auth?code=c&state=d"
got=$(grep -o "auth-callback .*" "$T/out")
[ "$got" = "$expected" ] || fail "events differ:
$got"

windows=$(xdotool search --onlyvisible --name '^Kestro Desktop$' | wc -l)
[ "$windows" = 1 ] || fail "$windows windows are open"

gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
  --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
wait "$pid"; rc=$?; pid=
[ $rc = 0 ] || fail "the app exited $rc after quit"
echo "deep links: ok"
