# What the overlay's display test and its benchmark both set up, inside
# scripts/desktop-session (sourced; the caller defines fail):
#   begin_session NAME                 a temporary folder T and a pids array; at exit the
#                                      processes in pids and the stand-in end, T goes
#   eventually CMD...                  polls CMD for up to ~15 s
#   start_openbox                      a window manager: without one, every window keeps
#                                      the focus, which proves nothing about the panel
#   start_signed_in_stand_in ROOT EMAIL  a stand-in on a free port (sets origin) and a
#                                      user whose tokens are in the shared keyring items
# shellcheck source=../../../../scripts/lib/stand-in.sh
. "$(dirname "${BASH_SOURCE[0]}")/../../../../scripts/lib/stand-in.sh"

begin_session() {
  T=$(mktemp -d "/tmp/kestro-overlay-$1.XXXXXX")
  pids=()
  trap end_session EXIT
  trap 'exit 143' TERM HUP
  trap 'exit 130' INT
}

end_session() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  stop_stand_in
  wait 2>/dev/null || true
  rm -rf "$T"
}

eventually() {
  for _ in $(seq 1 "${EVENTUALLY_STEPS:-300}"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
  return 1
}

start_openbox() {
  openbox --sm-disable >"$T/openbox.log" 2>&1 &
  pids+=($!)
  eventually sh -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" || fail "openbox did not start"
}

start_signed_in_stand_in() {
  local root=$1 email=$2 pair
  start_stand_in "$root" "$T/standin.log" --port 0 --dist "$T/no-web-build"
  eventually grep -q 'listening on' "$T/standin.log" || fail "stand-in did not start"
  origin=$(grep -o 'http://127.0.0.1:[0-9]*' "$T/standin.log" | head -1)
  curl -sS -H 'content-type: application/json' -d "{\"email\":\"$email\",\"password\":\"pw-123456\",\"plan\":\"pro\"}" \
    "$origin/__control/identity/users" >/dev/null
  pair=$(curl -sS -H 'content-type: application/json' -d "{\"email\":\"$email\",\"password\":\"pw-123456\"}" \
    "$origin/v1/auth/login")
  printf '%s' "$(grep -oP '"accessToken":"\K[^"]+' <<<"$pair")" |
    secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.jwt
  printf '%s' "$(grep -oP '"refreshToken":"\K[^"]+' <<<"$pair")" |
    secret-tool store --label=x xdg:schema ai.kestro.shared service ai.kestro.shared account kestro.refresh
}
