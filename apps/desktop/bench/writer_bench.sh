#!/usr/bin/env bash
# Where writers live: start-up, typing, opening and memory of the real kestro-desktop
# against the stand-in, in its own private desktop session, with the Chromium editor
# bench and the release bundle sizes of the same run, each figure beside its budget.
#
# It builds, under build-bench/ (KESTRO_BENCH_DIR): the release front end (for the
# bundle sizes; it must hold no trace of the probe), a front end with the benchmark's
# page-side probe (KESTRO_BENCH_PROBE=1), and a shell build folder that embeds that
# one and prints the page's test log. Nothing of it reaches web/dist or build/.
#
# usage: apps/desktop/bench/writer_bench.sh [--short] [--starts] [runs]
#   runs      starts of each kind measured after a warm-up start (5; --short: 1)
#   --short   one run each, short typing, no budget check (scripts/test runs this)
#   --starts  only the shell's starts and the memory after them: no typing, no
#             Chromium benches (to compare start-up changes within minutes)
# KESTRO_BENCH_KEYS (200; short 40) keys typed per document, one every
# KESTRO_BENCH_KEY_INTERVAL_MS (70); KESTRO_BENCH_TYPING_MINUTES (10; short 0.25) of
# sustained typing for the memory growth; KESTRO_BENCH_IDLE (5; short 3) seconds of
# idle before each memory reading; KESTRO_BENCH_SHELL_ENV="NAME=value ..." adds to the
# shell's environment alone (to try an engine setting against the same run's figures).
# On a shared machine, `nice -n -19` keeps other work out of the figures; the report
# prints the load average it saw.
# It takes /tmp/kestro-8787.lock while the shell runs (unless a caller holds it).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
short=0
starts=0
runs=
for arg in "$@"; do
  case $arg in
    --short) short=1 ;;
    --starts) starts=1 ;;
    [0-9]*) runs=$arg ;;
    *) echo "usage: $0 [--short] [--starts] [runs]" >&2; exit 2 ;;
  esac
done
if [ $short = 1 ]; then
  runs=${runs:-1} keys=${KESTRO_BENCH_KEYS:-40} minutes=${KESTRO_BENCH_TYPING_MINUTES:-0.25} idle=${KESTRO_BENCH_IDLE:-3}
else
  runs=${runs:-5} keys=${KESTRO_BENCH_KEYS:-200} minutes=${KESTRO_BENCH_TYPING_MINUTES:-10} idle=${KESTRO_BENCH_IDLE:-5}
fi
interval=${KESTRO_BENCH_KEY_INTERVAL_MS:-70}
bench=${KESTRO_BENCH_DIR:-$root/build-bench}
out=$bench/results
lock=/tmp/kestro-8787.lock
rm -rf "$out"
mkdir -p "$out"
cd "$root"

say() { echo "writer bench: $*"; }

say "release front end (bundle sizes)"
(cd web && KESTRO_CHUNK_REPORT="$out/chunks.json" npx --no-install vite build --config bench/writer/vite.config.ts \
  --logLevel error --outDir "$bench/release-front-end" --emptyOutDir)
say "front end with the benchmark probe"
(cd web && KESTRO_BENCH_PROBE=1 npx --no-install vite build --logLevel error --outDir "$bench/front-end" --emptyOutDir)
say "shell embedding it (build folder $bench)"
cmake -S . -B "$bench" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_FRONT_END_DIR="$bench/front-end" \
  -DKESTRO_DESKTOP_TEST_LOG=ON -DKESTRO_BUILD_BENCHMARKS=ON >"$out/cmake.log"
cmake --build "$bench" -j "$(nproc)" --target kestro-desktop kestro-bare-webview kestro-xtest-input >>"$out/cmake.log" \
  || { tail -30 "$out/cmake.log" >&2; exit 1; }

npx --no-install tsx web/bench/writer/bundle.ts "$bench/release-front-end" "$out/chunks.json" "$out/bundle.json"

if [ $starts = 0 ]; then
  say "Chromium editor bench ($keys keys per document)"
  KESTRO_BENCH_KEYS=$keys KESTRO_BENCH_JSON="$out/chromium.json" node web/bench/run-editor-bench.mjs >"$out/chromium.log" 2>&1 \
    || { cat "$out/chromium.log" >&2; exit 1; }
  say "the same app in Chromium"
  npx --no-install tsx web/bench/writer/chromiumApp.ts "$bench/front-end" "$out/chromium-app.json" "$runs" "$keys" "$interval" "$minutes"
fi

cat >"$out/settings.json" <<EOF
{
  "root": "$root",
  "shell": "$bench/apps/desktop/kestro-desktop",
  "bare": "$bench/apps/desktop/bench/kestro-bare-webview",
  "xinput": "$bench/apps/desktop/bench/kestro-xtest-input",
  "frontEnd": "$bench/front-end",
  "out": "$out",
  "runs": $runs,
  "keys": $keys,
  "typingMinutes": $minutes,
  "keyIntervalMs": $interval,
  "idleSeconds": $idle,
  "editorPage": "$root/web/bench/dist"$([ $starts = 1 ] && printf ',\n  "only": "start"')
}
EOF

# The shell's front end talks to the stand-in on port 8787: one user of it at a time.
# A caller that already holds the lock (flock ... scripts/test) is not waited for.
holds_lock() {
  local pid=$$
  while [ "$pid" -gt 1 ]; do
    ls -l "/proc/$pid/fd" 2>/dev/null | grep -q -- "-> $lock\$" && return 0
    pid=$(ps -o ppid= -p "$pid" | tr -d ' ')
    [ -n "$pid" ] || return 1
  done
  return 1
}
desktop=("$root/scripts/desktop-session" npx --no-install tsx web/bench/writer/desktopDriver.ts "$out/settings.json")
say "kestro-desktop against the stand-in ($runs run(s), $keys keys per document, $minutes min of sustained typing)"
if holds_lock; then
  "${desktop[@]}"
else
  flock "$lock" "${desktop[@]}"
fi

echo
npx --no-install tsx web/bench/writer/report.ts "$out" $([ $short = 1 ] || [ $starts = 1 ] && echo --short)
