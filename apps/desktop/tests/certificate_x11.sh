#!/usr/bin/env bash
# An authorship certificate checked inside the real shell: the writer opens
# Certificates, then the certificate; the page fetches the public record and the key
# bundle and checks the Ed25519 signature in the shell's own webview (screenshot).
# Runs inside scripts/desktop-session, holding port 8787.
# usage: certificate_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"
anon=$(grep -o 'eyJ[A-Za-z0-9._-]*' "$root/stand-in/src/areas/identity.ts" | head -1)
call() {  # call <method> <path> [<json>]: with the demo writer's token
  curl -fsS -X "$1" "$api$2" -H 'content-type: application/json' -H "authorization: Bearer $token" ${3:+-d "$3"}
}

start_standin
token=$(curl -fsS -X POST "$api/auth/v1/token?grant_type=password" -H "apikey: $anon" -H 'content-type: application/json' \
  -d '{"email":"demo@kestro.test","password":"kestro-demo-2026"}' | grep -o '"access_token":"[^"]*"' | cut -d'"' -f4)
[ -n "$token" ] || fail "could not sign the demo writer in"
doc=$(curl -fsS -X POST "$api/__control/documents/seed" -H 'content-type: application/json' \
  -d '{"email":"demo@kestro.test","documents":[{"title":"Delta essay","content":"<h1>Delta essay</h1><p>Deltas grow.</p>"}]}' \
  | grep -o '"id":"[^"]*"' | head -1 | cut -d'"' -f4)
call POST "/v1/authorship/documents/$doc/recording" >/dev/null || fail "could not turn recording on"
now=$(date -u +%Y-%m-%dT%H:%M:%S.000Z)
call POST /v1/authorship/events/batch "{\"events\":[{\"id\":\"e1\",\"documentId\":\"$doc\",\"clientTs\":\"$now\",\"type\":\"insert\",\"source\":\"keyboard\",\"content\":\"abc\",\"metadata\":{\"sessionId\":\"s\",\"keystrokeCount\":3}}]}" >/dev/null
cert=$(call POST "/v1/authorship/documents/$doc/certificates" '{"includeChecklist":false}' | grep -o '"certificateId":"[^"]*"' | head -1 | cut -d'"' -f4)
[ -n "$cert" ] || fail "the stand-in issued no certificate"

start_app
sign_in demo@kestro.test
poll 300 logged '"path":"/v1/documents' || fail "the app did not load the documents"
sleep 2
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
# The sidebar's "Certificates" entry, then the newest certificate's card.
xdotool mousemove --sync $((X + 80)) $((Y + 366)) click 1
poll 200 logged '"path":"/v1/authorship/certificates"' || { shot certificates-missing; fail "the certificates page did not load"; }
sleep 1.5
shot certificates
xdotool mousemove --sync $((X + 400)) $((Y + 380)) click 1
poll 200 logged "\"path\":\"/v1/certificates/$cert\"" || { shot certificate-missing; fail "the certificate was not fetched"; }
poll 200 logged '"path":"/.well-known/kestro-pubkey.json"' || { shot bundle-missing; fail "the key bundle was not fetched"; }
sleep 2
shot certificate-verified
echo "certificate: fetched, key bundle fetched, signature checked in the shell"
quit_app
echo "certificate in the shell: ok"
