#!/usr/bin/env bash
# KestroOverlay starts with a hostile preferences file (JSON nested 100,000 levels
# deep): it keeps running, moves the file aside unchanged, says why in its log, and
# quits cleanly. Runs inside scripts/desktop-session.
# usage: hostile_preferences_test.sh path/to/KestroOverlay
set -euo pipefail
overlay=$(realpath "$1")
T=$(mktemp -d /tmp/kestro-overlay-prefs.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- overlay log" >&2; cat "$T/overlay.log" >&2 || true
  exit 1
}
owned() {
  gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner app.kestro.overlay 2>/dev/null | grep -q true
}
quit_overlay() {
  gdbus call --session --dest app.kestro.overlay --object-path /app/kestro/overlay \
    --method org.gtk.Actions.Activate quit [] {} >/dev/null 2>&1
}
# An overlay left running in this session by another test would take over our start.
quit_overlay || true
for _ in $(seq 1 100); do owned || break; sleep 0.05; done
owned && fail "another KestroOverlay keeps running in this session"

export XDG_CONFIG_HOME=$T/config
mkdir -p "$XDG_CONFIG_HOME/KestroOverlay"
prefs=$XDG_CONFIG_HOME/KestroOverlay/preferences.json
{ printf '{"kestro.overlay.targetLanguage":'; head -c 100000 /dev/zero | tr '\0' '['
  head -c 100000 /dev/zero | tr '\0' ']'; printf '}\n'; } >"$prefs"
sum=$(sha256sum <"$prefs")
# Nothing answers here: the overlay must not need a server to start.
export KESTRO_OVERLAY_API_BASE=http://127.0.0.1:9 KESTRO_OVERLAY_WEB_BASE=http://127.0.0.1:9
export NO_AT_BRIDGE=1

"$overlay" >"$T/overlay.log" 2>&1 &
pid=$!
for _ in $(seq 1 300); do
  owned && break
  kill -0 "$pid" 2>/dev/null || fail "the overlay ended at start"
  sleep 0.05
done
owned || fail "the overlay did not come up"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the overlay ended after start"

[ ! -e "$prefs" ] || [ "$(sha256sum <"$prefs")" != "$sum" ] || fail "the hostile file was left in place"
aside=$(ls "$XDG_CONFIG_HOME"/KestroOverlay/preferences.json.unreadable-* 2>/dev/null | head -1)
[ -n "$aside" ] || fail "the hostile file was not kept aside"
[ "$(sha256sum <"$aside")" = "$sum" ] || fail "the file kept aside differs from the original"
grep -q "preferences file nests deeper than 64 levels" "$T/overlay.log" || fail "the log does not say why"

quit_overlay || fail "the quit action failed"
status=0
wait "$pid" || status=$?
pid=
[ "$status" = 0 ] || fail "the overlay quit with status $status"
echo "hostile preferences file: ok"
