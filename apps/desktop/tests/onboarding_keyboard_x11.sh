#!/usr/bin/env bash
# A new writer whose keyboard is switched to Spanish: in the real shell with the real
# front end, the layouts are "us,es"; the writer signs up, then locks the keyboard to
# the Spanish group (as a layout switch does) and opens the app again. The new
# account's onboarding wizard offers Spanish as the native language without being
# asked, and saves it with the first step.
# Runs inside scripts/desktop-session and needs port 8787.
# usage: onboarding_keyboard_x11.sh <kestro-desktop> <kestro_xkb_lock_group> <folder for screenshots>
set -u
bin=$1
lock_group=$2
shots=$3
mkdir -p "$shots"
# The browser's languages say nothing but English: only the keyboard can name Spanish.
export LANG=en_US.UTF-8 LANGUAGE=en_US
. "$(dirname "$0")/real_shell_session.sh"
restore_layout() { "$lock_group" 0 2>/dev/null; setxkbmap -layout us 2>/dev/null; cleanup; }
trap restore_layout EXIT

shown() { curl -fsS "$api/__control/log" | grep -o '"path":"/v1/onboarding/wizard-shown"' | wc -l; }
shown_more_than() { [ "$(shown)" -gt "$1" ]; }

setxkbmap -layout us,es || fail "setxkbmap failed"
start_standin
# Signing up types the address on the US layout; the wizard then shows for the new account.
start_app
sign_in "new-writer-$$@kestro.test"
poll 300 shown_more_than 0 || fail "the onboarding wizard did not show"
quit_app

# The writer switches the keyboard to Spanish and opens the app again: still signed in,
# still in the wizard, which now reads the keyboard's language.
"$lock_group" 1 || fail "could not lock the keyboard to the Spanish group"
before=$(shown)
start_app
poll 300 shown_more_than "$before" || fail "the onboarding wizard did not show after the restart"
sleep 1.5
import -window "$window" "$shots/onboarding-step1-spanish-keyboard.png" 2>/dev/null || fail "no screenshot"

# Step 1 as the page shows it: native language, target language, Next.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key Tab Tab Tab Return
step1() { curl -fsS "$api/__control/log" | grep -o '"method":"PATCH","path":"/v1/onboarding/step/1"[^}]*}'; }
poll 100 step1 >/dev/null || fail "step 1 was not sent"
step1 | grep -q '"nativeLanguage":"es"' || fail "step 1 did not carry Spanish: $(step1)"
echo "the wizard preselected Spanish from the keyboard: $(step1 | grep -o '"body":{[^}]*')"
quit_app
