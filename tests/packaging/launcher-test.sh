#!/usr/bin/env bash
# The launcher of the desktop entry, with a stand-in for the program beside it: it must run the
# program beside itself (through a link too) in $XDG_CONFIG_HOME/hostkite or ~/.config/hostkite,
# creating that directory privately when missing, with the arguments and environment as given
# (and HOSTKITE_DIR naming that directory), and hand back the program's exit status. When it
# cannot make the directory, or the way there is another user's link, it says so and starts
# nothing.
#
# Usage: launcher-test.sh LAUNCHER
set -euo pipefail
launcher=$(readlink -f "$1")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$launcher" "$work/bin/hostkite-launch"
# The stand-in reports where it runs, what it got, and ends with status 7.
cat >"$work/bin/hostkite" <<'STUB'
#!/bin/sh
{
    echo "dir=$(pwd) named=${HOSTKITE_DIR-unset}"
    echo "etc=${ETC-unset} first=${USE_HOSTS_FIRST-unset}"
    for a in "$@"; do echo "arg=$a"; done
} >"$STUB_REPORT"
exit 7
STUB
chmod +x "$work/bin/hostkite"
report=$work/report
export STUB_REPORT=$report

# Runs the launcher with a clean environment plus the assignments given; sets status and err.
launch() {
    local -a assignments=()
    while [ "$1" != -- ]; do
        assignments+=("$1")
        shift
    done
    shift
    rm -f "$report"
    status=0
    err=$(cd "$work" && env -i PATH=/usr/bin:/bin STUB_REPORT="$report" "${assignments[@]}" \
        "$@" 2>&1 >/dev/null) || status=$?
}

expectRun() { # expected directory, expected arguments...
    local dir=$1
    shift
    [ "$status" -eq 7 ] || fail "status $status instead of the program's 7 ($err)"
    [ -f "$report" ] || fail "the program did not run ($err)"
    local expected
    expected=$(
        echo "dir=$dir named=$dir"
        echo "etc=${wantEtc:-unset} first=${wantFirst:-unset}"
        for a in "$@"; do echo "arg=$a"; done
    )
    [ "$(cat "$report")" = "$expected" ] || fail "the program saw
$(cat "$report")
instead of
$expected"
}

mode() { stat -c %a "$1"; }

# The desktop's case: no XDG_CONFIG_HOME, a HOME without .config yet.
mkdir "$work/home"
wantEtc=/etc wantFirst=1
launch HOME="$work/home" ETC=/etc USE_HOSTS_FIRST=1 -- "$work/bin/hostkite-launch"
expectRun "$work/home/.config/hostkite"
[ "$(mode "$work/home/.config")" = 700 ] || fail ".config made with mode $(mode "$work/home/.config")"
[ "$(mode "$work/home/.config/hostkite")" = 700 ] || fail "the directory has mode $(mode "$work/home/.config/hostkite")"
[ -z "$(ls -A "$work/home/.config/hostkite")" ] || fail "the launcher left files in the directory"

# Second start: the directory and what the program keeps there stay as they are.
echo "[Hostkite]" >"$work/home/.config/hostkite/hostkite.ini"
chmod 750 "$work/home/.config/hostkite"
launch HOME="$work/home" ETC=/etc USE_HOSTS_FIRST=1 -- "$work/bin/hostkite-launch" /batch
expectRun "$work/home/.config/hostkite" /batch
[ "$(cat "$work/home/.config/hostkite/hostkite.ini")" = "[Hostkite]" ] || fail "hostkite.ini changed"
[ "$(mode "$work/home/.config/hostkite")" = 750 ] || fail "the mode of an existing directory changed"

# An absolute XDG_CONFIG_HOME wins; arguments keep their blanks and quotes; the environment is
# passed on untouched (the launcher sets nothing else itself).
unset wantEtc wantFirst
launch HOME="$work/home" XDG_CONFIG_HOME="$work/config home" -- \
    "$work/bin/hostkite-launch" /batch /wav "$work/a b's.wav" ""
expectRun "$work/config home/hostkite" /batch /wav "$work/a b's.wav" ""
[ ! -e "$work/home/.config/hostkite/hostkite.dat" ] || fail "HOME was used"

# A relative or empty XDG_CONFIG_HOME does not count.
mkdir "$work/home2"
launch HOME="$work/home2" XDG_CONFIG_HOME=relative -- "$work/bin/hostkite-launch"
expectRun "$work/home2/.config/hostkite"
[ ! -e "$work/relative" ] || fail "a relative XDG_CONFIG_HOME was used"
mkdir "$work/home3"
launch HOME="$work/home3" XDG_CONFIG_HOME= -- "$work/bin/hostkite-launch"
expectRun "$work/home3/.config/hostkite"

# Started through a link (as from another bin directory), it still runs the program beside
# the real file, not one beside the link.
mkdir "$work/elsewhere"
ln -s "$work/bin/hostkite-launch" "$work/elsewhere/hostkite-launch"
printf '#!/bin/sh\nexit 99\n' >"$work/elsewhere/hostkite"
chmod +x "$work/elsewhere/hostkite"
launch HOME="$work/home" -- "$work/elsewhere/hostkite-launch"
expectRun "$work/home/.config/hostkite"
# And through PATH, as the desktop entry starts it.
launch HOME="$work/home" PATH="$work/elsewhere:/usr/bin:/bin" -- hostkite-launch
expectRun "$work/home/.config/hostkite"

# No place for the files: a message, status 1, and no program.
launch -- "$work/bin/hostkite-launch"
[ "$status" -eq 1 ] || fail "without HOME the status is $status"
[ ! -e "$report" ] || fail "the program ran without HOME"
grep -q "HOME" <<<"$err" || fail "no message without HOME: $err"

printf 'not a directory' >"$work/file"
launch HOME="$work/file" -- "$work/bin/hostkite-launch"
[ "$status" -eq 1 ] || fail "with a HOME that is a file the status is $status"
[ ! -e "$report" ] || fail "the program ran without its directory"
grep -qF "$work/file/.config/hostkite" <<<"$err" || fail "the message does not name the directory: $err"

if [ "$(id -u)" -eq 0 ]; then
    # Root with a user's HOME (sudo -E), whose ~/.config/hostkite or ~/.config is that user's
    # link into a directory of root's: refused, nothing created or started there.
    mkdir -p "$work/users/a/.config" "$work/users/b" "$work/rootdir"
    ln -s "$work/rootdir" "$work/users/a/.config/hostkite"
    ln -s "$work/rootdir" "$work/users/b/.config"
    chown -h 65534:65534 "$work/users/a/.config/hostkite" "$work/users/b/.config"
    for user in a b; do
        launch HOME="$work/users/$user" -- "$work/bin/hostkite-launch" /batch
        [ "$status" -eq 1 ] || fail "through another user's link the status is $status"
        [ ! -e "$report" ] || fail "the program ran through another user's link"
        grep -q "is a symbolic link owned by another user" <<<"$err" || fail "no reason given: $err"
        [ -z "$(ls -A "$work/rootdir")" ] || fail "the launcher made $(ls -A "$work/rootdir")"
    done
    # Root's own link is followed.
    mkdir -p "$work/users/c/.config" "$work/rootdir2"
    ln -s "$work/rootdir2" "$work/users/c/.config/hostkite"
    launch HOME="$work/users/c" -- "$work/bin/hostkite-launch"
    expectRun "$work/users/c/.config/hostkite"
else
    # Permission bits do not stop root; as anyone else an unwritable HOME must fail too.
    mkdir "$work/locked"
    chmod 500 "$work/locked"
    launch HOME="$work/locked" -- "$work/bin/hostkite-launch"
    [ "$status" -eq 1 ] || fail "with an unwritable HOME the status is $status"
    [ ! -e "$report" ] || fail "the program ran without its directory"
fi
echo "launcher: ok"
