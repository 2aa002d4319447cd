#!/usr/bin/env bash
# The program as a process, for the starts that end before it does anything: --help, -h and
# --version print and end with status 0, with or without a display; a start without a display
# and without /batch says why on standard error and ends with status 2. None of them may create
# or change a file in the current directory, in $ETC or in $HOME. The runs never reach a name
# lookup: the HOSTS file given holds numeric addresses only, and no case starts a batch run.
#
# Usage: early-exits.sh PROGRAM VERSION
set -euo pipefail
program=$(readlink -f "$1")
version=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)   # what the program could touch
output=$(mktemp -d) # what it prints
trap 'rm -rf "$work" "$output"' EXIT
mkdir "$work/cwd" "$work/etc" "$work/home"
printf '127.0.0.1 localhost\n192.0.2.1 alpha.test\n' >"$work/etc/hosts"
printf '/nowhere/mirror\n' >"$work/cwd/hostkite.dat"

# Every file and directory under $work with its size, time, mode and content.
snapshot() {
    find "$work" -printf '%p %y %s %T@ %m\n' | sort
    find "$work" -type f -exec md5sum {} + | sort
}

usage='Usage: hostkite [/batch [/wav FILE]]'
noDisplay='hostkite: no display to show the window on'

# Each case: the display variables set (or -), the arguments, the exit status, the stream that
# must carry the line (out or err; the other must stay empty) and how that stream begins.
cases=$(
    cat <<CASES
-|--help|0|out|$usage
-|-h|0|out|$usage
-|--help /batch|0|out|$usage
-|--version|0|out|hostkite $version
DISPLAY=:97 WAYLAND_DISPLAY=wayland-97|--version|0|out|hostkite $version
DISPLAY=:97|-h|0|out|$usage
-||2|err|$noDisplay
-|/BATCH|2|err|$noDisplay
-|x --help|2|err|$noDisplay
-|/wav x.wav|2|err|$noDisplay
CASES
)

before=$(snapshot)
while IFS='|' read -r display args status stream expected; do
    name="[${display}] hostkite ${args}"
    envVars=(PATH=/usr/bin:/bin HOME="$work/home" ETC="$work/etc" USE_HOSTS_FIRST=1)
    [ "$display" = - ] || read -ra displayVars <<<"$display"
    [ "$display" = - ] || envVars+=("${displayVars[@]}")
    read -ra argv <<<"$args"
    got=0
    (cd "$work/cwd" && env -i "${envVars[@]}" timeout 20 "$program" "${argv[@]}" \
        >"$output/out" 2>"$output/err") || got=$?
    out=$(cat "$output/out")
    err=$(cat "$output/err")
    [ "$got" -eq "$status" ] || fail "$name: status $got instead of $status (stderr: $err)"
    if [ "$stream" = out ]; then
        carried=$out other=$err
    else
        carried=$err other=$out
    fi
    [ -z "$other" ] || fail "$name: the other stream is not empty: $other"
    [[ "$carried" == "$expected"* ]] || fail "$name: std$stream is '$carried', not '$expected...'"
    if [ "$stream" = err ]; then
        [ "$(wc -l <<<"$carried")" -eq 1 ] || fail "$name: the reason is not one line: $carried"
    fi
    after=$(snapshot)
    [ "$after" = "$before" ] ||
        fail "$name: files changed: $(diff <(echo "$before") <(echo "$after") || true)"
done <<<"$cases"
echo "early exits: ok"
