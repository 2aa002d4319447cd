#!/usr/bin/env bash
# The program as a user's cron job runs it: "/batch" in the DNS sandbox, no display. It must
# read the HOSTS file, verify it against DNS, write it and its mirror, write hostkite.dat,
# print its notice and end by itself with status 0, having built nothing of Qt's GUI: no
# platform plugin is loaded, so no window, widget, font or sound device can exist. A second
# run with "/wav" and no audio device must end the same way without waiting for anyone.
#
# Usage: batch-e2e.sh PROGRAM SANDBOX  (when run inside the sandbox: batch-e2e.sh --inside PROGRAM)
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../support/sandbox-preamble.sh"

if [ "${1:-}" != "--inside" ]; then
    runInDnsSandbox "$2" --record moved.test,198.51.100.7 --record stays.test,198.51.100.8 \
        --record broadcast.test,255.255.255.255 --record intranet.test,198.51.100.40 \
        --record broadcasthost.test,198.51.100.41 -- "$(readlink -f "$1")"
fi
needDnsSandbox
program=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/mirror"
cat > /etc/hosts <<'HOSTS'
# written by a person
127.0.0.1 localhost
::1 localhost ip6-localhost
192.0.2.1 moved.test alias1 # office
198.51.100.8 stays.test
192.0.2.2 missing.test
192.0.2.3 broadcast.test
10.0.0.5 private.test
10.8.0.5 intranet.test
255.255.255.255 broadcasthost.test

# end
HOSTS
printf '%s\n' "$work/mirror" > "$work/hostkite.dat"

cd "$work"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
status=0
# The dynamic loader lists every library loaded at run time: a GUI application object would
# load a platform plugin.
output=$(USE_HOSTS_FIRST=1 LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" timeout 60 \
    "$program" /batch) || status=$?
[ "$status" -eq 0 ] || fail "batch run ended with status $status"
plugins() { cat "$work"/loaded.* | grep 'dynamically loaded by' | grep -o '[^ =]*/plugins/[^ ]*' || true; }
[ -z "$(plugins)" ] || fail "the batch run loaded Qt plugins: $(plugins)"
rm -f "$work"/loaded.*
[ "$output" = "Hostkite has updated your Hosts file(s)." ] || fail "notice was: $output"

# Only the lines whose address changed are rewritten: an answer of all ones is none, and a
# private address or the broadcast address is never looked up.
expected=$'# written by a person
127.0.0.1 localhost
::1 localhost ip6-localhost
198.51.100.7\tmoved.test alias1 # office
198.51.100.8 stays.test
192.0.2.2 missing.test
192.0.2.3 broadcast.test
10.0.0.5 private.test
10.8.0.5 intranet.test
255.255.255.255 broadcasthost.test

# end'
[ "$(cat /etc/hosts)" = "$expected" ] || { diff <(echo "$expected") /etc/hosts >&2; fail "HOSTS file written wrong"; }
[ ! -e /etc/hosts.HKB ] || fail "the HOSTS file was left set aside"
cmp -s /etc/hosts "$work/mirror/hosts" || fail "the mirror is no copy of the HOSTS file"
[ "$(cat "$work/hostkite.dat")" = "$work/mirror" ] || fail "hostkite.dat not written back"
[ ! -e "$work/hostkite.ini" ] || fail "batch mode wrote the settings profile"

# With a sound file but no audio device the run ends silently, without a message box.
printf 'RIFF' > "$work/done.wav"
status=0
output=$(USE_HOSTS_FIRST=1 LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" timeout 60 \
    "$program" /batch /wav "$work/done.wav") || status=$?
[ "$status" -eq 0 ] || fail "batch run with /wav ended with status $status"
[ -z "$output" ] || fail "batch run with /wav printed: $output"
# The sound needs the GUI's platform; that it shows here proves the probe above can see it.
plugins | grep -q /platforms/ || fail "the /wav run loaded no platform plugin: probe blind?"
rm -f "$work"/loaded.*

# A HOSTS file that cannot be written: the notice is replaced by the failure, status 1.
rm -f /etc/hosts && mkdir /etc/hosts
status=0
output=$(USE_HOSTS_FIRST=1 timeout 60 "$program" /batch 2>&1) || status=$?
[ "$status" -eq 1 ] || fail "a failed write ended with status $status"
grep -q "could not update" <<<"$output" || fail "no failure notice: $output"
echo "batch end to end: ok"
