#!/usr/bin/env bash
# The real front end renders in the real shell: takes screenshots of the window
# until it shows drawn content, and fails when it stays all white or blank.
# Runs inside scripts/desktop-session. usage: screenshot_x11.sh <kestro-desktop> <png>
set -u
bin=$1
png=$2
T=$(mktemp -d /tmp/kestro-screenshot.XXXXXX)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$T"
}
trap cleanup EXIT

# Start no overlay from this test: a stand-in that exits at once.
printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay"
chmod 0755 "$T/KestroOverlay"
KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" >"$T/out" 2>&1 &
pid=$!
window=
for _ in $(seq 1 200); do
  window=$(xdotool search --onlyvisible --name '^Kestro Desktop$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.05
done
[ -n "$window" ] || { echo "FAIL: no window" >&2; cat "$T/out" >&2; exit 1; }

# The spread of the grey levels: an all-white window, or one that shows only its
# background before the page paints, has none; text and controls give some.
for _ in $(seq 1 40); do
  sleep 0.25
  import -window "$window" "$png" 2>/dev/null || continue
  read -r mean spread < <(convert "$png" -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]\n' info:)
  if awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m < 0.995 && s > 0.01) }'; then
    echo "front end rendered (mean $mean, spread $spread): $png"
    exit 0
  fi
done
echo "FAIL: the window stayed blank (mean $mean, spread $spread): $png" >&2
cat "$T/out" >&2
exit 1
