# Starting and stopping the local stand-in from a shell script (sourced by scripts/run
# and the display tests). The stand-in runs in a process group of its own, so stopping
# it ends node and everything it started, not only the first process; and it watches
# the script that started it, so it ends too when that script is killed before its
# clean-up could run.
#
#   start_stand_in ROOT LOG --port N [--dist DIR] [--state FILE]   sets STAND_IN_PGID
#   wait_stand_in_up ORIGIN [TENTHS]       0 once /v1/health answers, 1 if it died or never did
#   stop_stand_in                          ends the whole group (TERM, then KILL after 5 s)
#   port_owner PORT                        "name (pid N)" of the process listening on PORT

STAND_IN_PGID=

start_stand_in() {
  local root=$1 log=$2; shift 2
  # setsid makes the stand-in the leader of a new process group: its pid is the group id.
  setsid "$root/node_modules/.bin/tsx" "$root/stand-in/src/main.ts" --exit-with $$ "$@" >"$log" 2>&1 </dev/null &
  STAND_IN_PGID=$!
}

wait_stand_in_up() {
  local origin=$1 tenths=${2:-300}
  for _ in $(seq 1 "$tenths"); do
    curl -fsS "$origin/v1/health" -o /dev/null 2>/dev/null && return 0
    kill -0 "$STAND_IN_PGID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

stop_stand_in() {
  [ -n "$STAND_IN_PGID" ] || return 0
  local group=$STAND_IN_PGID
  STAND_IN_PGID=
  kill -TERM -- "-$group" 2>/dev/null || return 0
  for _ in $(seq 1 50); do
    kill -0 -- "-$group" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL -- "-$group" 2>/dev/null || true
}

port_owner() {
  local line
  line=$(ss -ltnpH "sport = :$1" 2>/dev/null | head -1)
  [ -n "$line" ] || return 1
  # users:(("node",pid=1234,fd=20))
  if [[ "$line" =~ users:\(\(\"([^\"]+)\",pid=([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]} (pid ${BASH_REMATCH[2]})"
  else
    echo "another user's process"
  fi
}
