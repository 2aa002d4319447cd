#!/usr/bin/env bash
# No change to the HOSTS file is lost when several writers meet, round after round on a
# temporary ETC directory (never /etc):
#   two adds:  two `hostkite add` commands with different names, started at the same moment;
#   appender:  one `hostkite add` while a shell appends a line with `>>` (another program,
#              taking no lock), at a random moment within the time an add takes.
# After each round every line must be in the file. A command either succeeds (status 0) or
# refuses, writing nothing, because the other writer was there first (status 1: the file "was
# changed by another program", "changed while it was being read" or "is locked by another
# program"); --strict counts a refusal as a failure too. A command that says it succeeded
# while its line, or the other program's, is not in the file is a lost change. Prints the
# rounds of each kind that lost a line, that had a refusal, that had another failure, and
# that kept every line; fails on anything lost and on any other failure.
#
# Usage: concurrent-writes.sh [--strict] PROGRAM [ROUNDS]   (ROUNDS: 30)
set -euo pipefail
strict=0
if [ "${1:-}" = "--strict" ]; then
    strict=1
    shift
fi
program=$(readlink -f "$1")
rounds=${2:-30}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cwd"
cd "$work/cwd"
unset DISPLAY WAYLAND_DISPLAY ETC
export QT_QPA_PLATFORM=no-such-platform

base=$'# a HOSTS file for the race\n127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost\n'

fresh() {
    rm -rf "$work/etc"
    mkdir "$work/etc"
    printf '%s' "$base" >"$work/etc/hosts"
}
# holds NAME: the file has a line with NAME as a whole field.
holds() { grep -qE "(^|[[:space:]])$1([[:space:]]|$)" "$work/etc/hosts"; }
# What a command says when it wrote nothing because another writer was there first.
refusals='was changed by another program|changed while it was being read|is locked by another'
# A command's outcome from its status and error output: ok, refused or failed.
outcome() {
    local status=$1 err=$2
    if [ "$status" -eq 0 ]; then
        echo ok
    elif [ "$status" -eq 1 ] && grep -qE "$refusals" "$err"; then
        echo refused
    else
        echo failed
    fi
}

failures=0
report() {
    echo "round $1 ($2): $3" >&2
    failures=$((failures + 1))
}

# judge KIND ROUND OUTCOME:NAME... OTHER-NAME...: counts the round and reports what went wrong.
declare -A lost refused failed kept
judge() {
    local kind=$1 round=$2
    shift 2
    local verdict=kept item
    for item in "$@"; do
        local said=${item%%:*} name=${item#*:}
        if [ "$said" = "$item" ]; then
            said=ok # the other program, which always believes it wrote its line
        fi
        case "$said" in
        ok)
            if ! holds "$name"; then
                verdict=lost
                report "$round" "$kind" "$name is missing although its writer succeeded"
            fi
            ;;
        refused)
            [ "$verdict" != kept ] || verdict=refused
            if [ "$strict" -eq 1 ]; then
                report "$round" "$kind" "the add of $name was refused"
            fi
            ;;
        *)
            [ "$verdict" = lost ] || verdict=failed
            report "$round" "$kind" "the add of $name failed: $(cat "$work/err-$name")"
            ;;
        esac
    done
    case "$verdict" in
    lost) lost[$kind]=$((${lost[$kind]:-0} + 1)) ;;
    failed) failed[$kind]=$((${failed[$kind]:-0} + 1)) ;;
    refused) refused[$kind]=$((${refused[$kind]:-0} + 1)) ;;
    *) kept[$kind]=$((${kept[$kind]:-0} + 1)) ;;
    esac
}

# The gate that starts a round's writers together: each waits for its line. Held open here
# for reading and writing, so that a writer's open never waits and no line is lost.
mkfifo "$work/gate"
exec 3<>"$work/gate"
openGate() { printf 'go\ngo\n' >&3; }

# add NAME ADDRESS: runs `hostkite add` in the background once the gate opens; its status goes
# to $work/status-NAME.
add() {
    local name=$1 address=$2
    {
        read -r _ <&3
        status=0
        "$program" --etc "$work/etc" add "$address" "$name" >/dev/null 2>"$work/err-$name" 3>&- ||
            status=$?
        echo "$status" >"$work/status-$name"
    } &
}
resultOf() { outcome "$(cat "$work/status-$1")" "$work/err-$1"; }

# How long an add takes here, so that the other program's line falls within it.
fresh
start=$(date +%s%N)
"$program" --etc "$work/etc" add 192.0.2.250 warmup.test >/dev/null
span=$((($(date +%s%N) - start) / 1000000 + 1))

for ((round = 1; round <= rounds; round++)); do
    fresh
    first="one-$round.test" second="two-$round.test"
    add "$first" 192.0.2.1
    add "$second" 192.0.2.2
    openGate
    wait
    judge "two adds" "$round" "$(resultOf "$first"):$first" "$(resultOf "$second"):$second"

    fresh
    mine="mine-$round.test" theirs="theirs-$round.test"
    add "$mine" 192.0.2.3
    {
        read -r _ <&3
        delay=$((RANDOM % span))
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        printf '198.51.100.7\t%s\n' "$theirs" >>"$work/etc/hosts"
    } &
    openGate
    wait
    judge "appender" "$round" "$(resultOf "$mine"):$mine" "$theirs"
done

for kind in "two adds" "appender"; do
    printf '%-9s %d rounds: %d lost, %d refused, %d failed, %d kept\n' "$kind:" "$rounds" \
        "${lost[$kind]:-0}" "${refused[$kind]:-0}" "${failed[$kind]:-0}" "${kept[$kind]:-0}"
done
if [ "$failures" -gt 0 ]; then
    echo "FAIL: $failures problems (above)" >&2
    exit 1
fi
