#!/usr/bin/env bash
# What a write of the HOSTS file leaves behind when it is cut short, on a throw-away file
# system of its own (a private mount namespace with a tmpfs as $ETC):
#   atomic    writers killed at random moments of a write: the file is the old or the new text
#   in-place  the same with the file mounted over itself (as in a container), so that it can't
#             be replaced and is written in place: never shorter than the old text, and the
#             backup hosts.hkbak holds the old text as soon as the file changes
#   journal   in-place writes killed at random moments (while the journal itself is written
#             too), each followed by starts, some of them killed while they finish the write:
#             after the start that ends, the file is the whole old or the whole new text, and
#             hosts.hkbak holds the old text
#   full-disk the file system is full (then has room for part of the new text, then has no
#             inode left either), with and without the mount: the write is reported as
#             failed and the old file is unchanged
#
# Usage: write-crash.sh PROBE atomic|in-place|journal|full-disk [ROUNDS] [LINES]
# Needs root for the namespace and the mounts: without it, skipped (77), or a failure when
# CI=true.
set -euo pipefail
testWorld="the test's file system"
# shellcheck source=SCRIPTDIR/../../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../../support/sandbox-preamble.sh"

probe=$(readlink -f "$1")
mode=$2
rounds=${3:-30}
lines=${4:-170000}

if [ -z "${HOSTKITE_CRASH_INSIDE:-}" ]; then
    needRoot "a mount namespace and mounts"
    needUnshare --mount
    HOSTKITE_CRASH_INSIDE=1 exec unshare --mount --propagation private "$testScript" "$@"
fi

# The test's file system is mounted on $work/fs; what the test keeps for itself stays beside it,
# where a full disk does not reach.
work=$(mktemp -d /tmp/hostkite-crash.XXXXXX)
mkdir "$work/fs"
trap 'umount -R "$work/fs" 2>/dev/null || true; rm -rf "$work"' EXIT
etc="$work/fs/etc"

# $ETC on a tmpfs of `size`, holding the generated HOSTS file (and its copy as it was).
makeEtc() {
    umount -R "$work/fs" 2>/dev/null || true
    mount -t tmpfs -o "size=$1,mode=0755" hostkite-crash "$work/fs"
    mkdir "$etc"
    "$probe" generate "$lines" "$etc/hosts"
    cp "$etc/hosts" "$work/old"
}

bindOverItself() {
    mount --bind "$etc/hosts" "$etc/hosts"
}

# Fills the file system until nothing is left, then frees `room` bytes. With `inodes` set, it
# also takes every free inode, so that not even an empty file can be made.
fill() {
    local room=$1 inodes=$2
    cat /dev/zero >"$etc/filler" 2>/dev/null || true
    if [ "$room" -gt 0 ]; then
        truncate -s "-$room" "$etc/filler"
    fi
    if [ "$inodes" = yes ]; then
        local i=0
        while { : >"$etc/.inode$i"; } 2>/dev/null; do
            i=$((i + 1))
        done
    fi
}

fullDisk() {
    local name=$1 room=$2 bind=$3 inodes=${4:-no}
    makeEtc 64m,nr_inodes=64
    [ "$bind" = no ] || bindOverItself
    fill "$room" "$inodes"
    local status=0
    "$probe" rewrite "$etc" >"$work/out" 2>"$work/err" || status=$?
    cmp -s "$work/old" "$etc/hosts" || fail "$name: the HOSTS file was changed by a write that could not finish"
    [ "$status" -eq 1 ] || fail "$name: a write to a full disk was not reported as failed (status $status)"
    grep -qi "space" "$work/err" || fail "$name: the failure does not say why: $(cat "$work/err")"
    echo "$name: reported ($(cat "$work/err")); the file is unchanged"
    umount -R "$work/fs"
}

case "$mode" in
atomic)
    makeEtc 512m
    "$probe" kill "$etc" "$rounds" atomic
    ;;
in-place)
    makeEtc 512m
    bindOverItself
    "$probe" kill "$etc" "$rounds" in-place
    ;;
journal)
    makeEtc 512m
    bindOverItself
    # The starts keep hostkite.dat in the current directory: beside the test's file system.
    cd "$work"
    "$probe" kill "$etc" "$rounds" journal
    ;;
full-disk)
    # The new text is several MiB longer than the old one; half a MiB fits in the second case.
    fullDisk "full, atomic path" 0 no
    fullDisk "nearly full, atomic path" $((512 * 1024)) no
    fullDisk "full, in-place path" 0 yes
    fullDisk "nearly full, in-place path" $((512 * 1024)) yes
    # No new file at all: a writer that took that for a directory it may not write in would
    # fall back to writing in place and cut the file on the full disk.
    fullDisk "full, no inodes left, atomic path" 0 no yes
    fullDisk "full, no inodes left, in-place path" 0 yes yes
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
