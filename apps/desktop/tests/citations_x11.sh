#!/usr/bin/env bash
# Citations in the real shell with the real front end and the stand-in:
#   - the references panel's ".bib" export, twice in a row: both files land in the
#     download folder under different names, each holding the document's references
#     (WebKit never overwrites a file, and a refused download says nothing); the page
#     names the file each one was saved as (screenshot "after-exports");
#   - Mendeley: "Connect" opens the consent page in the system browser (a recording
#     one here); its "Allow" link is a kestro: link that the system's URL handler (this
#     build's .desktop file) hands to the running app, which completes the connection
#     once, however often the link is opened, and shows it connected (screenshots).
# Runs inside scripts/desktop-session, holding port 8787.
# usage: citations_x11.sh <kestro-desktop> [<folder for screenshots>]
set -u
bin=$1
shots=${2:-}
[ -n "$shots" ] && mkdir -p "$shots"
. "$(dirname "$0")/real_shell_session.sh"

# The writer's download folder, the system browser (records what it is asked to open)
# and this build as the handler of kestro: links.
export XDG_CONFIG_HOME=$T/config
downloads=$T/Downloads
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications" "$downloads"
printf 'XDG_DOWNLOAD_DIR="%s"\n' "$downloads" >"$XDG_CONFIG_HOME/user-dirs.dirs"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> %s/opened-urls\n' "$T" >"$T/record-url"
chmod 0755 "$T/record-url"
printf '[Desktop Entry]\nType=Application\nName=Browser recorder\nExec=%s/record-url %%u\nNoDisplay=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n' "$T" \
  >"$XDG_DATA_HOME/applications/kestro-test-browser.desktop"
sed "s|^Exec=kestro-desktop|Exec=$bin|" "$root/apps/desktop/packaging/app.kestro.desktop.desktop" \
  >"$XDG_DATA_HOME/applications/app.kestro.desktop.desktop"
printf '[Default Applications]\nx-scheme-handler/http=kestro-test-browser.desktop\nx-scheme-handler/https=kestro-test-browser.desktop\nx-scheme-handler/kestro=app.kestro.desktop.desktop\n' \
  >"$XDG_CONFIG_HOME/mimeapps.list"
update-desktop-database "$XDG_DATA_HOME/applications" 2>/dev/null

start_standin
doc=$(post /__control/citations/demo '{"email":"demo@kestro.test"}' | grep -o '"documentId":"[^"]*"' | cut -d'"' -f4)
[ -n "$doc" ] || fail "could not seed the demo document"
opened() { curl -fsS "$api/__control/log" | grep -q "\"method\":\"GET\",\"path\":\"/v1/documents/$doc\""; }

start_app
sign_in demo@kestro.test
poll 300 opened || { shot document-missing; fail "the app did not open the demo document"; }
sleep 3
xdotool windowfocus --sync "$window" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "window ${WIDTH}x${HEIGHT}"
shot document

# The references panel (Ctrl+Shift+B), its Bibliography tab, then ".bib" twice.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 300)) click 1
xdotool key --clearmodifiers ctrl+shift+b
sleep 1.5
xdotool mousemove --sync $((X + 725)) $((Y + 294)) click 1
sleep 1
shot references-panel
bib_files() { find "$downloads" -maxdepth 1 -name '*.bib' | wc -l; }
exported() { [ "$(curl -fsS "$api/__control/log" | grep -o "/v1/citations/export" | wc -l)" -ge "$1" ]; }
landed() { [ "$(bib_files)" -ge "$1" ] && [ -z "$(find "$downloads" -maxdepth 1 -name '*.wkdownload' -o -maxdepth 1 -name '.*' -type f)" ]; }
for n in 1 2; do
  xdotool mousemove --sync $((X + 723)) $((Y + 391)) click 1
  poll 100 exported "$n" || { shot "export-$n-missing"; fail "export $n was not asked for"; }
  poll 100 landed "$n" || { shot "download-$n-missing"; fail "download $n did not land: $(ls -a "$downloads")"; }
  sleep 0.5
done
shot after-exports
ls "$downloads"
[ -s "$downloads/references.bib" ] || fail "no references.bib: $(ls "$downloads")"
[ -s "$downloads/references (1).bib" ] || fail "the second export is not references (1).bib: $(ls "$downloads")"
for f in "$downloads/references.bib" "$downloads/references (1).bib"; do
  [ "$(grep -c '^@' "$f")" = 3 ] || fail "$f does not hold the three references: $(cat "$f")"
  for name in Coxhead Hyland Lee; do grep -q "$name" "$f" || fail "$f lacks $name"; done
done
cmp -s "$downloads/references.bib" "$downloads/references (1).bib" || fail "the two exports of one list differ"
echo "exports: two .bib files landed, each with the three references"

# Mendeley: settings (Ctrl+,), Integrations, Connect.
xdotool key Escape
sleep 0.5
xdotool key --clearmodifiers ctrl+comma
sleep 1.5
xdotool mousemove --sync $((X + 228)) $((Y + 385)) click 1
poll 100 logged '"path":"/v1/reference-managers/connections"' || { shot integrations-missing; fail "the integrations did not load"; }
sleep 1
shot integrations
xdotool mousemove --sync $((X + 955)) $((Y + 308)) click 1
browsed() { grep -q '/__mendeley/consent?state=' "$T/opened-urls" 2>/dev/null; }
poll 100 browsed || { shot consent-missing; fail "the system browser was not asked to open Mendeley ($(cat "$T/opened-urls" 2>/dev/null))"; }
consent=$(grep '/__mendeley/consent' "$T/opened-urls" | tail -1)
echo "browser: opened $consent"

# The browser's part: the writer allows, and the page's link goes to the system's handler.
allow=$(curl -fsS "$consent" | grep -o 'id="allow" href="[^"]*"' | cut -d'"' -f4 | sed 's/&#38;/\&/g')
case "$allow" in kestro://settings\?*mendeley_state=*) ;; *) fail "the consent page does not return through the app's link: $allow" ;; esac
completions() { curl -fsS "$api/__control/log" | grep -o '"method":"POST","path":"/v1/reference-managers/mendeley/complete"' | wc -l; }
connected() { curl -fsS "$api/__control/reference-managers" | grep -q '"provider":"mendeley","status":"active"'; }
gio open "$allow" || fail "gio open of the return link failed"
poll 150 connected || { shot mendeley-missing; fail "the return link did not complete the connection"; }
# The same link again (a second click in the browser): nothing more is completed.
gio open "$allow" || fail "the second gio open failed"
sleep 2
[ "$(completions)" = 1 ] || fail "the connection was completed $(completions) times"
poll 50 logged '"path":"/v1/reference-managers/connections"' || true
sleep 1
shot mendeley-connected
windows=$(xdotool search --onlyvisible --name '^Kestro Desktop$' | wc -l)
[ "$windows" = 1 ] || fail "$windows windows are open after the return link"
echo "mendeley: consent in the browser, returned through the URL handler, completed once"

quit_app
echo "citations in the shell: ok"
