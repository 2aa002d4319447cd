#!/usr/bin/env bash
# Checks an installed Hostkite below PREFIX (/usr for the package, or a staging copy): every
# file a desktop and man need, in its place and in order, and then, inside the DNS sandbox, the
# installed program at work as cron and the desktop menu start it:
#   - the program with a temporary ETC directory, from a temporary working directory;
#   - the desktop entry's own command line with /batch added, from somewhere else: its files
#     must land in ~/.config/hostkite, and it works on the sandbox's (throw-away) /etc/hosts;
#   - the same as a normal user, who may not write /etc/hosts: the failure is printed, the
#     status is 1 and the file is untouched.
#
# Usage: installed-check.sh PREFIX [SANDBOX]  (without SANDBOX only the files are checked)
# Inside the sandbox: installed-check.sh --inside PREFIX
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../support/sandbox-preamble.sh"

notice="Hostkite has updated your Hosts file(s)."

if [ "${1:-}" = "--inside" ]; then
    prefix=$2
    needDnsSandbox
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    chmod 755 "$work"
    unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CONFIG_HOME ETC USE_HOSTS_FIRST

    hostsText='# the office
192.0.2.1 moved.test www # web
198.51.100.8 stays.test
192.0.2.2 missing.test'
    expected=$'# the office
198.51.100.7\tmoved.test www # web
198.51.100.8 stays.test
192.0.2.2 missing.test'

    # 1. The program itself, as in a cron line, on a temporary ETC directory.
    mkdir "$work/etc" "$work/run"
    echo "$hostsText" >"$work/etc/hosts"
    status=0
    output=$(cd "$work/run" && ETC="$work/etc" USE_HOSTS_FIRST=1 timeout 60 "$prefix/bin/hostkite" /batch) ||
        status=$?
    [ "$status" -eq 0 ] || fail "the installed program ended with status $status: $output"
    [ "$output" = "$notice" ] || fail "the installed program printed: $output"
    [ "$(cat "$work/etc/hosts")" = "$expected" ] ||
        { diff <(echo "$expected") "$work/etc/hosts" >&2; fail "the HOSTS file was written wrong"; }
    [ -f "$work/etc/hosts.hkbak" ] || fail "no copy of the HOSTS file as it was"
    [ -f "$work/run/hostkite.dat" ] || fail "hostkite.dat not written in the working directory"

    # 2. The desktop entry's command, with /batch, started from elsewhere.
    entry="$prefix/share/applications/hostkite.desktop"
    execLine=$(sed -n 's/^Exec=//p' "$entry")
    read -r -a command <<<"$execLine"
    mkdir "$work/home" "$work/elsewhere"
    echo "$hostsText" >/etc/hosts
    status=0
    output=$(cd "$work/elsewhere" && HOME="$work/home" PATH="$prefix/bin:$PATH" \
        timeout 60 "${command[@]}" /batch) || status=$?
    [ "$status" -eq 0 ] || fail "the desktop command ended with status $status: $output"
    [ "$output" = "$notice" ] || fail "the desktop command printed: $output"
    [ "$(cat /etc/hosts)" = "$expected" ] ||
        { diff <(echo "$expected") /etc/hosts >&2; fail "the desktop command wrote /etc/hosts wrong"; }
    [ -f "$work/home/.config/hostkite/hostkite.dat" ] || fail "hostkite.dat is not in ~/.config/hostkite"
    [ -z "$(ls -A "$work/elsewhere")" ] || fail "files left in the starting directory: $(ls -A "$work/elsewhere")"

    # 3. A normal user: the HOSTS file belongs to root and stays as it is.
    echo "$hostsText" >/etc/hosts
    chmod 644 /etc/hosts
    mkdir "$work/userhome"
    chown nobody: "$work/userhome"
    status=0
    output=$(cd / && setpriv --reuid=nobody --regid=nogroup --clear-groups \
        env HOME="$work/userhome" PATH="$prefix/bin:$PATH" timeout 60 "${command[@]}" /batch 2>/dev/null) ||
        status=$?
    [ "$status" -eq 1 ] || fail "as a normal user the status is $status: $output"
    grep -qx "Hostkite could not update your Hosts file: no permission to write /etc/hosts" <<<"$output" ||
        fail "as a normal user the program printed: $output"
    [ "$(cat /etc/hosts)" = "$hostsText" ] || fail "a normal user's run changed /etc/hosts"
    [ ! -e /etc/hosts.HKB ] || fail "a normal user's run left hosts.HKB"
    [ -f "$work/userhome/.config/hostkite/hostkite.dat" ] || fail "no hostkite.dat for the normal user"
    echo "installed program in the sandbox: ok"
    exit 0
fi

prefix=$(readlink -f "$1")
sandbox=${2:-}

[ -x "$prefix/bin/hostkite" ] || fail "no program $prefix/bin/hostkite"
[ -x "$prefix/bin/hostkite-launch" ] || fail "no launcher $prefix/bin/hostkite-launch"
[ -f "$prefix/share/hostkite/hostkite.html" ] || fail "no help page"
readme="$prefix/share/doc/hostkite/README.md"
[ -f "$readme" ] || fail "no README, the Help menu's home page"
# Pictures the README links to by relative paths come along.
while read -r picture; do
    [ -f "$(dirname "$readme")/$picture" ] || fail "the README shows $picture, which is not installed"
done < <(tr -d '\n' <"$readme" | grep -o '!\[[^]]*\]([^):]*)' | sed 's/.*(\(.*\))/\1/')

# The helper that writes /etc/hosts for a normal user, and the polkit action naming it where
# the package puts it.
[ -x "$prefix/libexec/hostkite/hostkite-apply" ] || fail "no helper $prefix/libexec/hostkite/hostkite-apply"
policy="$prefix/share/polkit-1/actions/org.hostkite.apply.policy"
[ -f "$policy" ] || fail "no polkit action org.hostkite.apply"
grep -q '>/usr/libexec/hostkite/hostkite-apply<' "$policy" || fail "the polkit action names another program"

entry="$prefix/share/applications/hostkite.desktop"
[ -f "$entry" ] || fail "no desktop entry"
report=$(desktop-file-validate "$entry" 2>&1) || fail "the installed desktop entry: $report"
! grep -E ": (error|warning): " <<<"$report" || fail "the installed desktop entry has warnings"
icon=$(sed -n 's/^Icon=//p' "$entry")
launcher=$(sed -n 's/^Exec=//p' "$entry" | tr ' ' '\n' | grep -v '=' | sed -n 2p)
[ -x "$prefix/bin/$launcher" ] || fail "the desktop entry starts '$launcher', which is not installed"

# The icon: SVG for any size, PNGs of the sizes named by their directories.
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" 2>/dev/null ||
    fail "no scalable icon $icon.svg"
for size in 16 22 24 32 48 64 128 256; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
    height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$png is ${width}x${height}"
done

# The manual pages, found by man as they would be in MANPATH.
for page in hostkite hostkite-launch; do
    [ -f "$prefix/share/man/man1/$page.1.gz" ] || fail "no manual page $page.1.gz"
    errors=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=all --manpath="$prefix/share/man" "$page" 2>&1 >/dev/null) ||
        fail "man $page: $errors"
    [ -z "$errors" ] || fail "man $page warns: $errors"
    LC_ALL=C.UTF-8 man --manpath="$prefix/share/man" "$page" 2>/dev/null | grep -q "BATCH MODE" ||
        fail "man $page does not show the program's page"
done
echo "installed files: ok"

if [ -n "$sandbox" ]; then
    # The records the checks above expect; missing.test has none.
    runInDnsSandbox "$sandbox" --record moved.test,198.51.100.7 --record stays.test,198.51.100.8 \
        -- "$prefix"
fi
