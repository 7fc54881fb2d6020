#!/usr/bin/env bash
# Buying Pro in the real shell against the stand-in and its fake payment provider, as
# the free demo writer: from the billing page the checkout dialog opens with the
# provider's form in the native view over it; the form follows a window resize;
# Cancel ends on "Checkout cancelled", the declining card on the failure view and the
# paying card on the success view, the writer then on Pro. Clicks go through the X
# server at points that checkout_points.mts measures in Chromium at the same page size.
# Runs inside scripts/desktop-session and needs port 8787 (the embedded front end's
# server). usage: checkout_x11.sh <kestro-desktop> <folder for screenshots>
set -u
bin=$1
shots=$2
mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
calls() { curl -fsS "$api/__control/log" | grep -o "\"method\":\"$1\",\"path\":\"$2" | wc -l; }
more_than() { [ "$(calls "$1" "$2")" -gt "$3" ]; }  # more_than METHOD PATH-PREFIX N
shot() { sleep "${2:-1.5}"; import -window "$window" "$shots/$1.png" 2>/dev/null || fail "no screenshot $1"; }
# The colour at a point of the window, as "r,g,b".
colour_at() {
  import -window "$window" "$T/probe.png" 2>/dev/null || return 1
  convert "$T/probe.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:
}
# The fake provider's Pay button is #0f7c5a.
pay_green_at() {
  local c; c=$(colour_at "$1" "$2") || return 1
  awk -F, -v c="$c" 'BEGIN { split(c, v, ","); exit !(v[1] < 40 && v[2] > 100 && v[2] < 150 && v[3] > 70 && v[3] < 110) }'
}
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }
points() {  # points WIDTH HEIGHT: measures the controls at that page size into $T/points
  "$root/node_modules/.bin/tsx" "$(dirname "$0")/checkout_points.mts" "$api" "$1" "$2" >"$T/points" 2>"$T/points.err" ||
    { cat "$T/points.err" >&2; fail "could not measure the controls"; }
}
at() { awk -v n="$1" '$1 == n { print $2, $3 }' "$T/points"; }
page_size() { xdotool getwindowgeometry "$window" | awk '/Geometry/ { split($2, s, "x"); print s[1], s[2] }'; }

start_standin
curl -fsS -X POST "$api/__control/flags" -H 'content-type: application/json' \
  -d '{"modules":{"cowriter":"off"},"runtime":{"checkoutEnabled":true}}' >/dev/null || fail "could not set the flags"
export KESTRO_CHECKOUT_LOCAL_ORIGIN=http://localhost:8787

# --- Sign in the demo writer (free plan)
start_app
sign_in demo@kestro.test
poll 300 more_than GET /v1/documents 0 || fail "the documents list did not load after sign-in"
sleep 2

read -r width height < <(page_size)
points "$width" "$height"

# Opens the checkout dialog from the documents page; waits for the form in the native view.
open_checkout() {
  local name=$1 sessions provider
  read -r x y < <(at billing-link); click "$x" "$y"
  poll 200 more_than POST /v1/analytics/offer-view "$(calls POST /v1/analytics/offer-view)" || true
  sleep 1.5
  sessions=$(calls POST /v1/billing/checkout)
  provider=$(calls GET /inline/session/)
  read -r x y < <(at pro); click "$x" "$y"
  poll 200 more_than POST /v1/billing/checkout "$sessions" || fail "$name: the Pro button started no checkout"
  poll 300 more_than GET /inline/session/ "$provider" || fail "$name: the native view never loaded the provider's form"
  read -r x y < <(at pay)
  poll 100 pay_green_at "$x" "$y" || { shot "$name-no-form" 0; fail "$name: the form does not show over the dialog"; }
}

# --- 1. Cancel, with a window resize while the form is open
open_checkout cancel
shot shell-checkout-form 0.5
xdotool windowsize --sync "$window" 1270 940
sleep 1.5
read -r width height < <(page_size)
cp "$T/points" "$T/points-before"
points "$width" "$height"
read -r x y < <(at pay)
poll 100 pay_green_at "$x" "$y" || { shot resize-lost 0; fail "the form did not follow the window resize"; }
shot shell-checkout-resized 0.5
read -r x y < <(at cancel); click "$x" "$y"
poll 200 more_than GET /v1/billing/checkouts/return/ 0 || fail "cancelling did not come back to the billing page"
shot shell-checkout-cancelled 2

# --- 2. The declining card, then the paying one (each from a fresh start on the documents page)
pay_with() {
  local name=$1 card=$2 returns
  quit_app
  start_app
  poll 300 more_than GET /v1/documents 0 || fail "$name: the documents list did not load"
  sleep 2
  read -r width height < <(page_size)
  points "$width" "$height"
  open_checkout "$name"
  returns=$(calls GET /v1/billing/checkouts/return/)
  read -r x y < <(at card); click "$x" "$y"
  xdotool type --delay 15 "$card"
  read -r x y < <(at pay); click "$x" "$y"
  poll 300 more_than GET /v1/billing/checkouts/return/ $((returns + 1)) || fail "$name: no verified return"
  shot "shell-checkout-$name" 2
}
pay_with declined "4000 0000 0000 0002"
pay_with paid "4242 4242 4242 4242"
token=$(curl -fsS "$api/auth/v1/token?grant_type=password" -H "apikey: $(grep -o '"eyJ[^"]*"' "$root/stand-in/src/areas/identity.ts" | head -1 | tr -d '"')" \
  -H 'content-type: application/json' -d '{"email":"demo@kestro.test","password":"kestro-demo-2026"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
curl -fsS "$api/v1/auth/me" -H "authorization: Bearer $token" | grep -q '"plan":"pro"' || fail "the demo writer is not on Pro after paying"
quit_app
echo "checkout in the shell (form over the dialog, resize, cancel, decline, pay): ok"
