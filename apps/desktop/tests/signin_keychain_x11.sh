#!/usr/bin/env bash
# Desktop sign-in in the real shell against the stand-in: the demo user signs in with
# the e-mailed code, after which both Secret Service items ("kestro.jwt" and
# "kestro.refresh" of "ai.kestro.shared") exist; once the server has ended the
# session, the next start signs the app out and both items are gone.
# Runs inside scripts/desktop-session. usage: signin_keychain_x11.sh <kestro-desktop>
set -u
bin=$1
. "$(dirname "$0")/real_shell_session.sh"
lookup() { secret-tool lookup service ai.kestro.shared account "$1" 2>/dev/null; }
has_item() { [ -n "$(lookup "$1")" ]; }
no_item() { [ -z "$(lookup "$1")" ]; }

start_standin
anon=$(grep -o '"eyJ[^"]*"' "$root/stand-in/src/areas/identity.ts" | head -1 | tr -d '"')

no_item kestro.jwt && no_item kestro.refresh || fail "items exist before sign-in"

start_app
sign_in demo@kestro.test

poll 200 has_item kestro.jwt || fail "kestro.jwt was not stored after sign-in"
poll 100 has_item kestro.refresh || fail "kestro.refresh was not stored after sign-in"
jwt=$(lookup kestro.jwt)
[ "$(printf %s "$jwt" | tr -cd . | wc -c)" = 2 ] || fail "kestro.jwt does not hold a JWT"
quit_app

# The server ends the session; at the next start the app finds it gone, signs out and
# removes both items.
curl -fsS -X POST "$api/auth/v1/logout?scope=global" -H "apikey: $anon" -H "authorization: Bearer $jwt" \
  || fail "could not end the session at the identity service"
start_app
poll 200 no_item kestro.jwt || fail "kestro.jwt is still stored after sign-out"
poll 100 no_item kestro.refresh || fail "kestro.refresh is still stored after sign-out"
quit_app
echo "desktop sign-in and keychain mirror: ok"
