# Starting and quitting the real shell in a display test (sourced). The caller defines
# `fail`, and sets `bin` (the kestro-desktop to run) and `T` (its temporary folder,
# which gets the app's output in "out" and a stub overlay: the shell starts one at
# launch, and a real one would outlive the test).
#   start_app          starts the shell and waits for its window: sets `app` and `window`
#   exits_within TENTHS waits for the shell to end: sets `rc`
#   quit_app           quits it through its GApplication "quit" action; it must end cleanly

start_app() {
  [ -x "$T/KestroOverlay" ] || { printf '#!/bin/sh\nexit 0\n' >"$T/KestroOverlay" && chmod 0755 "$T/KestroOverlay"; }
  KESTRO_OVERLAY_APP="$T/KestroOverlay" "$bin" >>"$T/out" 2>&1 &
  app=$!
  window=
  for _ in $(seq 1 300); do
    window=$(xdotool search --onlyvisible --name '^Kestro Desktop$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
}

exits_within() {
  for _ in $(seq 1 "$1"); do
    kill -0 "$app" 2>/dev/null || { wait "$app"; rc=$?; app=; return 0; }
    sleep 0.1
  done
  return 1
}

quit_app() {
  gdbus call --session --dest app.kestro.desktop --object-path /app/kestro/desktop \
    --method org.gtk.Actions.Activate quit '[]' '{}' >/dev/null || fail "quit action failed"
  exits_within 100 || fail "the app did not end after the quit action"
  [ "$rc" = 0 ] || fail "the app exited $rc after the quit action"
}
