#!/usr/bin/env bash
# verify and import against a real name server, in the DNS sandbox: the dry run prints the
# changes and leaves every byte of /etc as it was; the run then writes exactly those changes.
#
# Usage: cli-sandbox.sh PROGRAM SANDBOX  (inside the sandbox: cli-sandbox.sh --inside PROGRAM)
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../support/sandbox-preamble.sh"

if [ "${1:-}" != "--inside" ]; then
    runInDnsSandbox "$2" --record moved.test,198.51.100.7 --record stays.test,198.51.100.8 \
        --record new.test,198.51.100.9 -- "$(readlink -f "$1")"
fi
needDnsSandbox
program=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >/etc/hosts <<'HOSTS'
127.0.0.1 localhost
192.0.2.1 moved.test # office
198.51.100.8 stays.test
192.0.2.2 missing.test
HOSTS
cd "$work"
unset DISPLAY WAYLAND_DISPLAY

snapshot() { find /etc -maxdepth 1 -type f -exec md5sum {} + | sort; }
before=$(snapshot)
expected='moved.test: 192.0.2.1 -> 198.51.100.7
missing.test: 192.0.2.2 -> invalid'
dry=$(timeout 60 "$program" verify --dry-run) || fail "verify --dry-run: status $?"
[ "$dry" = "$expected" ] || fail "verify --dry-run printed: $dry"
[ "$(snapshot)" = "$before" ] || fail "verify --dry-run changed a file in /etc"
json=$(timeout 60 "$program" verify --dry-run --json) || fail "verify --dry-run --json: status $?"
case "$json" in
'{"changed":true,"dryRun":true,"entries":[{"name":"localhost",'*'"written":false}') ;;
*) fail "verify --dry-run --json printed: $json" ;;
esac
[ "$(snapshot)" = "$before" ] || fail "verify --dry-run --json changed a file in /etc"

run=$(timeout 60 "$program" verify) || fail "verify: status $?"
[ "$run" = "$expected" ] || fail "verify printed: $run"
# Only the line whose address changed is rewritten.
expectedHosts=$(printf '127.0.0.1 localhost\n198.51.100.7\tmoved.test # office\n198.51.100.8 stays.test\n192.0.2.2 missing.test')
[ "$(cat /etc/hosts)" = "$expectedHosts" ] || fail "verify wrote: $(cat /etc/hosts)"

printf '<a href="http://new.test/">n</a>\n<a href="http://stays.test/">s</a>\n' >"$work/b.html"
imported=$(timeout 60 "$program" import html "$work/b.html") || fail "import: status $?"
[ "$imported" = "add new.test 198.51.100.9
skip stays.test" ] || fail "import printed: $imported"
[ "$(tail -n 1 /etc/hosts)" = "$(printf '198.51.100.9\tnew.test')" ] ||
    fail "import wrote: $(cat /etc/hosts)"
echo "cli-sandbox: ok"
