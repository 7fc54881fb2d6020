#!/usr/bin/env bash
# Start-up and idle memory of kestro-desktop against a bare WebKitGTK window that
# loads the same entry page (web/dist). Each run starts the program, takes the time
# from just before the start to the first paint of the page, waits until the
# processes are idle and sums the PSS of the program and its web engine processes.
# Prints the medians and the ratios. Runs in its own private desktop session.
# usage: apps/desktop/bench/startup_memory.sh [runs] [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
runs=${1:-7}
build=${2:-$root/build}
if [ -z "${KESTRO_BENCH_INSIDE:-}" ]; then
  export KESTRO_BENCH_INSIDE=1
  exec "$root/scripts/desktop-session" "$0" "$runs" "$build"
fi

shell_bin=$build/apps/desktop/kestro-desktop
bare_bin=$build/apps/desktop/bench/kestro-bare-webview
idle_seconds=${KESTRO_BENCH_IDLE:-5}

pss_kb_tree() {  # PSS of a process and all its descendants, in kB
  local total=0 pid
  for pid in $(descendants "$1") "$1"; do
    local kb
    kb=$(awk '/^Pss:/ { print $2 }' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo $total
}
descendants() {
  local child
  for child in $(pgrep -P "$1" || true); do
    echo "$child"
    descendants "$child"
  done
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() {  # measure <name> <command...>: prints "<ms to first paint> <PSS kB>"
  local name=$1; shift
  local out; out=$(mktemp)
  local start; start=$(date +%s%6N)
  KESTRO_REPORT_FIRST_PAINT=1 "$@" >"$out" 2>/dev/null &
  local pid=$!
  for _ in $(seq 1 400); do
    grep -q "kestro-first-paint" "$out" && break
    sleep 0.025
  done
  local painted; painted=$(awk '/kestro-first-paint/ { print $2; exit }' "$out")
  [ -n "$painted" ] || { echo "$name did not paint" >&2; kill "$pid"; exit 1; }
  sleep "$idle_seconds"
  local pss; pss=$(pss_kb_tree "$pid")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -f "$out"
  echo "$(( (painted - start) / 1000 )) $pss"
}

# One warm-up of each so that both start from warm file caches.
measure shell "$shell_bin" >/dev/null
measure bare "$bare_bin" "$root/web/dist" >/dev/null

: >/tmp/kestro-bench-shell; : >/tmp/kestro-bench-bare
for i in $(seq 1 "$runs"); do
  rm -rf "$XDG_DATA_HOME/app.kestro.desktop" "$XDG_CACHE_HOME/app.kestro.desktop"
  measure shell "$shell_bin" >>/tmp/kestro-bench-shell
  measure bare "$bare_bin" "$root/web/dist" >>/tmp/kestro-bench-bare
done
shell_ms=$(cut -d' ' -f1 /tmp/kestro-bench-shell | median)
bare_ms=$(cut -d' ' -f1 /tmp/kestro-bench-bare | median)
shell_kb=$(cut -d' ' -f2 /tmp/kestro-bench-shell | median)
bare_kb=$(cut -d' ' -f2 /tmp/kestro-bench-bare | median)
echo "runs: $runs (idle wait ${idle_seconds} s)"
echo "shell runs (ms, PSS kB): $(tr '\n' ';' </tmp/kestro-bench-shell)"
echo "bare runs  (ms, PSS kB): $(tr '\n' ';' </tmp/kestro-bench-bare)"
awk -v s="$shell_ms" -v b="$bare_ms" 'BEGIN { printf "start to first paint: kestro-desktop %.0f ms, bare window %.0f ms, ratio %.2f (budget 1.3)\n", s, b, s / b }'
awk -v s="$shell_kb" -v b="$bare_kb" 'BEGIN { printf "idle PSS: kestro-desktop %.0f MB, bare window %.0f MB, ratio %.2f (budget 1.2)\n", s / 1024, b / 1024, s / b }'
