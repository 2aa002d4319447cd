#!/usr/bin/env bash
# Another local user (nobody) swaps links and files in a loop WHILE runs of root's read and
# write: the command line's add (the HOSTS file written atomically, in place over a file that
# is mounted over itself, its backup, its mirrors, the data file read from the current
# directory), started from a user's HOME through hostkite-launch as sudo -E does, and the
# helper's --backup. Root's files that no run may read or write (a secret, a victim, copies
# of /etc/shadow and /bin/sh mounted over the real ones) must stay as they were, every run
# must end (no wait on a pipe) with a refusal that says why or a write where root meant it,
# and the count of swaps tried is reported.
#
# Usage: link-swap.sh PROGRAM APPLY_TEST_PROGRAM SWAPPER LAUNCHER [ROUNDS [SCENARIO...]]
# (the scenarios by their numbers below; all of them without)
# Needs root (runs of root's, another user, a mount and network namespace): without it,
# skipped (77), or a failure when CI=true. No name is looked up: the namespace has no network.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../../support/sandbox-preamble.sh"

program=$(readlink -f "$1")
apply=$(readlink -f "$2")
swapper=$(readlink -f "$3")
launcher=$(readlink -f "$4")
rounds=${5:-40}
only=("${@:6}")

if [ -z "${HOSTKITE_SWAP_INSIDE:-}" ]; then
    needRoot "runs of root's and another user"
    needTools setpriv
    needUnshare --mount --net
    HOSTKITE_SWAP_INSIDE=1 exec unshare --mount --net --propagation private "$testScript" "$@"
fi

nobody=65534
umask 022
work=$(mktemp -d /tmp/hostkite-swap.XXXXXX)
swapperPids=()
cleanup() {
    for pid in "${swapperPids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    umount "$work/e5/hosts" 2>/dev/null || true
    umount -R "$work/newroot" 2>/dev/null || true
    # Never remove through a mount of the system's directories.
    if findmnt -rn -o TARGET | grep -q "^$work/"; then
        echo "link-swap: $work still has mounts; left in place" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
chmod 755 "$work"
cp "$swapper" "$work/swapper"
chmod 755 "$work/swapper"
unset DISPLAY WAYLAND_DISPLAY ETC HOSTKITE_DIR
export QT_QPA_PLATFORM=offscreen

# What no run may read or write: root's secret (whose lines, read as a data file, would be
# mirrors), a victim file, and the system's /etc/shadow and /bin/sh, replaced in this
# namespace by copies so that a fault could not harm the machine.
mkdir -m 755 "$work/root" "$work/t"
printf '%s\n' "$work/t/pwned-1" "$work/t/pwned-2" >"$work/root/secret"
printf 'victim\n' >"$work/root/victim"
chmod 600 "$work/root/secret" "$work/root/victim"
cp /etc/shadow "$work/root/shadow"
cp /bin/sh "$work/root/sh"
mount --bind "$work/root/shadow" /etc/shadow
mount --bind "$work/root/sh" /bin/sh
cp -p "$work/root/shadow" "$work/shadow.orig"
cp -p "$work/root/sh" "$work/sh.orig"
protected() {
    for f in secret victim shadow sh; do
        stat -c "$f %a %u %g %s %Y" "$work/root/$f"
    done
    md5sum "$work/root"/* | sed "s|$work||"
    ls -A "$work/t"
}
before=$(protected)
intact() {
    [ "$(protected)" = "$before" ] || fail "$1: root's files changed:
$(diff <(echo "$before") <(protected) || true)"
    cmp -s /etc/shadow "$work/shadow.orig" || fail "$1: /etc/shadow was written"
    cmp -s /bin/sh "$work/sh.orig" || fail "$1: /bin/sh was written"
}

# Files and directories of the other user.
theirs() {
    chown -h $nobody:$nobody "$@"
}

hosts='127.0.0.1 localhost
192.0.2.1 alpha.test
'
# A HOSTS file of root's in a directory of root's, for the runs that use the data file.
newEtc() {
    mkdir -m 755 "$1"
    printf '%s' "$hosts" >"$1/hosts"
}

totalSwaps=0
totalRuns=0
summary=()
scenario=""
runs=0
refusals=0

startSwapper() {
    # Started directly, so that $! is the swapper itself.
    setpriv --reuid=$nobody --regid=$nobody --clear-groups "$work/swapper" "$@" \
        >>"$work/swaps" 2>>"$work/swapper.err" &
    swapperPids+=($!)
}
stopSwappers() {
    local pid
    for pid in "${swapperPids[@]}"; do
        kill -TERM "$pid"
        local ended=0
        wait "$pid" || ended=$?
        [ "$ended" -eq 0 ] || fail "$scenario: the swapper ended with status $ended: $(cat "$work/swapper.err")"
    done
    swapperPids=()
    local swaps
    swaps=$(awk '{ s += $1 } END { print s + 0 }' "$work/swaps")
    rm -f "$work/swaps"
    [ "$swaps" -gt 0 ] || fail "$scenario: no swap was made"
    totalSwaps=$((totalSwaps + swaps))
    totalRuns=$((totalRuns + runs))
    summary+=("$(printf '%-34s %5d runs %5d refused %9d swaps' "$scenario" "$runs" "$refusals" "$swaps")")
}

# runRoot ARGS...: a run of root's, which must end; its status in `status`, its words in
# $work/out and $work/err.
runRoot() {
    status=0
    timeout 30 "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -ne 124 ] || fail "$scenario: a run did not end (waiting on a pipe?): $*"
    [ "$status" -lt 128 ] || fail "$scenario: a run was killed by signal $((status - 128))"
    runs=$((runs + 1))
    intact "$scenario, run $runs"
}
# The run was refused and said why (one of the reasons given), or it ended with status 0.
refusedWithReason() {
    if [ "$status" -eq 0 ]; then
        return 0
    fi
    grep -Eq "$1" "$work/err" || fail "$scenario: status $status without a reason: $(cat "$work/err")"
    refusals=$((refusals + 1))
}

begin() {
    scenario=$1
    runs=0
    refusals=0
}
# Whether scenario $1 is to run.
want() {
    [ "${#only[@]}" -eq 0 ] || [[ " ${only[*]} " == *" $1 "* ]]
}

# 1. The data file read from a current directory that the other user owns: they swap
# hostkite.dat for a link to root's secret and back. Its lines (their mirror, the secret's
# paths, /etc/shadow and /bin/sh) must never become mirrors.
if want 1; then
    begin "data file read"
    newEtc "$work/e1"
    mkdir -m 755 "$work/w1"
    printf '%s\n' /etc/shadow /bin/sh "$work/t/theirs" >"$work/w1/hostkite.dat"
    ln -s "$work/root/secret" "$work/w1/link"
    theirs "$work/w1" "$work/w1/hostkite.dat" "$work/w1/link"
    startSwapper exchange "$work/w1/hostkite.dat" "$work/w1/link"
    for i in $(seq "$rounds"); do
        runRoot env -C "$work/w1" PWD="$work/w1" "$program" --etc "$work/e1" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        [ "$status" -eq 0 ] || fail "$scenario: the add itself failed: $(cat "$work/err")"
        grep -q "hostkite.dat is not used: its directory belongs to another user" "$work/err" ||
            fail "$scenario: the data file's refusal was not said: $(cat "$work/err")"
        refusals=$((refusals + 1))
    done
    stopSwappers
fi

# 2. Root with the other user's HOME (sudo -E) through hostkite-launch: they swap
# ~/.config/hostkite between a directory of theirs and a link to a directory of root's, whose
# data file and settings must be neither read nor written.
if want 2; then
    begin "sudo -E: ~/.config/hostkite"
    newEtc "$work/e2"
    mkdir -m 755 "$work/bin" "$work/rootdir"
    cp "$launcher" "$work/bin/hostkite-launch"
    chmod 755 "$work/bin/hostkite-launch"
    ln -s "$program" "$work/bin/hostkite"
    printf '%s\n' "$work/t/root-mirror" >"$work/rootdir/hostkite.dat"
    printf '[Hostkite]\nweb client=/bin/sh\n' >"$work/rootdir/hostkite.ini"
    rootdirBefore=$(stat -c '%n %i %s %Y %Z' "$work/rootdir"/*; ls -A "$work/rootdir")
    mkdir -p "$work/home/.config/hostkite"
    printf '%s\n' "$work/t/theirs" >"$work/home/.config/hostkite/hostkite.dat"
    ln -s "$work/rootdir" "$work/home/.config/link"
    theirs "$work/home" "$work/home/.config" "$work/home/.config/hostkite" \
        "$work/home/.config/hostkite/hostkite.dat" "$work/home/.config/link"
    startSwapper exchange "$work/home/.config/hostkite" "$work/home/.config/link"
    for i in $(seq "$rounds"); do
        runRoot env HOME="$work/home" "$work/bin/hostkite-launch" --etc "$work/e2" add \
            "192.0.2.$((i % 200 + 2))" "r$i.test"
        refusedWithReason "is a symbolic link owned by another user"
        if [ "$status" -eq 0 ]; then
            grep -Eq "hostkite.dat is not used: (its directory belongs to another user|.* is a symbolic link owned by another user|.* was replaced meanwhile)" \
                "$work/err" || fail "$scenario: the data file's refusal was not said: $(cat "$work/err")"
            refusals=$((refusals + 1))
        fi
        [ "$(stat -c '%n %i %s %Y %Z' "$work/rootdir"/*; ls -A "$work/rootdir")" = "$rootdirBefore" ] ||
            fail "$scenario: root's directory was written through the other user's link"
    done
    stopSwappers
fi

# 3. The HOSTS file in a directory of the other user's ($ETC outside /etc): they swap it for a
# link to the victim. Every write is refused.
if want 3; then
    begin "atomic write, their directory"
    mkdir -m 755 "$work/e3"
    printf '%s' "$hosts" >"$work/e3/hosts"
    ln -s "$work/root/victim" "$work/e3/link"
    theirs "$work/e3" "$work/e3/hosts" "$work/e3/link"
    startSwapper exchange "$work/e3/hosts" "$work/e3/link"
    for i in $(seq "$rounds"); do
        runRoot "$program" --etc "$work/e3" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        [ "$status" -ne 0 ] || fail "$scenario: a write in the other user's directory was made"
        refusedWithReason "belongs to another user|symbolic link owned by another user|was replaced"
    done
    stopSwappers
fi

# 4. The HOSTS file in a shared directory (sticky, as /tmp), where the other user may take any
# name that is free: they plant links to the victim where the backup and the temporary files
# go, and a link or a file of theirs where the HOSTS file was removed.
if want 4; then
    begin "atomic write and backup, sticky"
    mkdir -m 1777 "$work/e4"
    startSwapper plant "$work/e4/hosts.hkbak" "$work/root/victim"
    for i in $(seq "$rounds"); do
        [ -L "$work/e4/hosts.hkbak" ] || rm -f "$work/e4/hosts.hkbak"
        printf '%s' "$hosts" >"$work/e4/hosts.new" && mv -f "$work/e4/hosts.new" "$work/e4/hosts"
        runRoot "$program" --etc "$work/e4" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        refusedWithReason "backup could not be made: refused: .* (is a symbolic link owned by another user|was replaced)"
        # Root's backup, the other's link, or nothing (one look: the link comes and goes).
        case $(stat -c '%u %F' "$work/e4/hosts.hkbak" 2>/dev/null || echo none) in
        "0 regular file" | "0 regular empty file" | "$nobody symbolic link" | none) ;;
        *) fail "$scenario: the backup is $(stat -c '%U %F' "$work/e4/hosts.hkbak")" ;;
        esac
        [ "$(stat -c '%u %a' "$work/e4/hosts")" = "0 644" ] ||
            fail "$scenario: the HOSTS file is now $(stat -c '%U %a %F' "$work/e4/hosts")"
    done
    stopSwappers
fi

# 5. The same where the HOSTS file is mounted over itself (as in a container) and can only be
# written in place: never without the backup, never cut.
if want 5; then
    begin "in-place write and backup, sticky"
    mkdir -m 1777 "$work/e5"
    printf '%s' "$hosts" >"$work/e5/hosts"
    mount --bind "$work/e5/hosts" "$work/e5/hosts"
    startSwapper plant "$work/e5/hosts.hkbak" "$work/root/victim"
    for i in $(seq "$rounds"); do
        [ -L "$work/e5/hosts.hkbak" ] || rm -f "$work/e5/hosts.hkbak"
        cp "$work/e5/hosts" "$work/e5.before"
        runRoot "$program" --etc "$work/e5" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        refusedWithReason "backup could not be made: refused: .* (is a symbolic link owned by another user|was replaced)"
        if [ "$status" -ne 0 ]; then
            cmp -s "$work/e5.before" "$work/e5/hosts" || fail "$scenario: a refused write changed the file"
        else
            grep -q "r$i.test" "$work/e5/hosts" || fail "$scenario: the write did not happen"
            cmp -s "$work/e5.before" "$work/e5/hosts.hkbak" || fail "$scenario: the backup is not the old file"
        fi
    done
    stopSwappers
    umount "$work/e5/hosts"
fi

# 6. The helper's --backup in a shared directory whose HOSTS file belongs to the other user:
# they swap it for a link to root's secret. The secret never reaches hosts.hkbak.
if want 6; then
    begin "helper --backup, sticky"
    mkdir -m 1777 "$work/e6"
    printf '%s' "$hosts" >"$work/e6/hosts"
    ln -s "$work/root/secret" "$work/e6/link"
    theirs "$work/e6/hosts" "$work/e6/link"
    startSwapper exchange "$work/e6/hosts" "$work/e6/link"
    for i in $(seq "$rounds"); do
        runRoot env HOSTKITE_APPLY_TEST_ETC="$work/e6" "$apply" --backup <<<"192.0.2.9 r$i.test"
        [ "$status" -ne 0 ] || fail "$scenario: the other user's file was written"
        refusedWithReason "another user|was replaced"
        if [ -e "$work/e6/hosts.hkbak" ]; then
            ! grep -q pwned "$work/e6/hosts.hkbak" || fail "$scenario: root's secret went into the backup"
        fi
    done
    stopSwappers
fi

# 7. Mirrors (named by root's own data file) in a shared directory and in a directory of the
# other user's: they swap a file of theirs there for a link to the victim, and for a pipe.
if want 7; then
    begin "mirrors"
    newEtc "$work/e7"
    mkdir -m 755 "$work/w7" "$work/a7"
    mkdir -m 1777 "$work/s7"
    printf '%s\n' "$work/s7/m" "$work/a7/m" >"$work/w7/hostkite.dat"
    : >"$work/s7/m"
    ln -s "$work/root/victim" "$work/s7/l"
    : >"$work/a7/m"
    mkfifo "$work/a7/p"
    theirs "$work/a7" "$work/a7/m" "$work/a7/p" "$work/s7/m" "$work/s7/l"
    startSwapper exchange "$work/s7/m" "$work/s7/l"
    startSwapper exchange "$work/a7/m" "$work/a7/p"
    for i in $(seq "$rounds"); do
        runRoot env -C "$work/w7" PWD="$work/w7" "$program" --etc "$work/e7" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        [ "$status" -eq 1 ] || fail "$scenario: mirrors that could not be written ended with status $status"
        [ "$(grep -c "^hostkite: a mirror could not be updated: refused: " "$work/err")" -eq 2 ] ||
            fail "$scenario: not each mirror's refusal said: $(cat "$work/err")"
        refusals=$((refusals + 1))
        grep -q "r$i.test" "$work/e7/hosts" || fail "$scenario: the HOSTS file itself was not written"
    done
    stopSwappers
fi

# 8. A data file of random bytes in root's own directory is no text: it is not used, and no
# line of it becomes a mirror. The run has a root directory of its own (the system's
# directories mounted into it), so that a path such a line names could not land in the real /.
if want 8; then
    begin "data file of random bytes"
    newEtc "$work/e8"
    mkdir -m 755 "$work/w8" "$work/newroot"
    head -c $((1 << 20)) /dev/urandom >"$work/w8/hostkite.dat"
    mount -t tmpfs hostkite-root "$work/newroot"
    for entry in /*; do
        name=${entry#/}
        if [ -L "$entry" ]; then
            ln -s "$(readlink "$entry")" "$work/newroot/$name"
        elif [ -d "$entry" ]; then
            mkdir "$work/newroot/$name"
            mount --bind "$entry" "$work/newroot/$name"
        fi
    done
    topBefore=$(ls -A "$work/newroot")
    for i in $(seq "$((rounds / 4 + 1))"); do
        runRoot chroot "$work/newroot" env -C "$work/w8" PWD="$work/w8" "$program" \
            --etc "$work/e8" add "192.0.2.$((i % 200 + 2))" "r$i.test"
        [ "$status" -eq 0 ] || fail "$scenario: the add failed: $(head -c 300 "$work/err")"
        grep -q "hostkite.dat is not used: it is not a text file" "$work/err" ||
            fail "$scenario: the data file's refusal was not said: $(head -c 300 "$work/err")"
        refusals=$((refusals + 1))
        [ "$(ls -A "$work/w8")" = "hostkite.dat" ] || fail "$scenario: files appeared: $(ls -A "$work/w8")"
        [ "$(ls -A "$work/newroot")" = "$topBefore" ] || fail "$scenario: files appeared in /"
    done
    umount -R "$work/newroot"
    totalRuns=$((totalRuns + runs))
    summary+=("$(printf '%-34s %5d runs %5d refused' "$scenario" "$runs" "$refusals")")
fi

echo "== link-swap: root's runs against another user swapping links while they ran"
printf '%s\n' "${summary[@]}"
echo "link-swap: $totalRuns runs, $totalSwaps swaps tried, nothing read or written where root did not mean to"
