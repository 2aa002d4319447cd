#!/usr/bin/env bash
# The commands as a script runs them: the program as a process, no display, a HOSTS file in a
# temporary ETC directory. How argument 1 chooses between the commands and the window, where
# the HOSTS file is found (--etc, $ETC), exit statuses with one error line each, and a repeated
# add or disable that leaves every file as it was, a file size limit. No case makes a name lookup (verify and import run in
# cli-sandbox.sh).
#
# Usage: cli-e2e.sh PROGRAM
set -euo pipefail
program=$(readlink -f "$1")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)   # what the program could touch
output=$(mktemp -d) # what it prints
trap 'rm -rf "$work" "$output"' EXIT
mkdir "$work/etc" "$work/cwd"
printf '# mine\n127.0.0.1 localhost\n192.0.2.1 alpha.test a1 # office\n' >"$work/etc/hosts"
cd "$work/cwd"
unset DISPLAY WAYLAND_DISPLAY ETC
# A GUI application object would fail on this platform; the commands create none.
export QT_QPA_PLATFORM=no-such-platform

snapshot() {
    find "$work" -printf '%p %y %s %T@ %m\n' | sort
    find "$work" -type f -exec md5sum {} + | sort
}

# run STATUS ARGS...: runs the program, checks its status, leaves its output in out and err.
run() {
    local want=$1
    shift
    local status=0
    "$program" "$@" >"$output/out" 2>"$output/err" || status=$?
    [ "$status" -eq "$want" ] || fail "hostkite $*: status $status, not $want ($(cat "$output/err"))"
}
oneErrorLine() {
    [ "$(wc -l <"$output/err")" -eq 1 ] || fail "$1: not one error line: $(cat "$output/err")"
    grep -q '^hostkite: ' "$output/err" || fail "$1: error line: $(cat "$output/err")"
}

listed=$(printf '127.0.0.1\tlocalhost\t\t\n192.0.2.1\talpha.test\ta1\toffice')
before=$(snapshot)
run 0 --etc "$work/etc" list
[ "$(cat "$output/out")" = "$listed" ] || fail "list printed: $(cat "$output/out")"
ETC="$work/etc" run 0 list
[ "$(cat "$output/out")" = "$listed" ] || fail "list with \$ETC printed: $(cat "$output/out")"
run 0 "--etc=$work/etc" list --json
grep -q '"name":"alpha.test"' "$output/out" || fail "list --json printed: $(cat "$output/out")"
[ "$(snapshot)" = "$before" ] || fail "list changed a file"

# Usage errors: status 2, one line.
for args in "list extra" "add 192.0.2.9" "add nonsense x.test" "import nosuch file" "verify --bogus"; do
    # shellcheck disable=SC2086
    run 2 --etc "$work/etc" $args
    oneErrorLine "$args"
done
run 2 --etc
oneErrorLine "--etc"
[ "$(snapshot)" = "$before" ] || fail "a usage error changed a file"

# A name that is not there is as remove asks: status 0, one line, no file changed.
run 0 --etc "$work/etc" remove nope.test
oneErrorLine "remove nope.test"
# Failures: status 1, one line.
run 1 --etc "$work/nowhere" list
oneErrorLine "list of a missing file"
[ "$(snapshot)" = "$before" ] || fail "a failed command changed a file"

# add, then the same add again: the second changes nothing, not even a time stamp.
run 0 --etc "$work/etc" add 192.0.2.9 new.test --comment "rack 4"
[ "$(tail -n 1 "$work/etc/hosts")" = "$(printf '192.0.2.9\tnew.test # rack 4')" ] ||
    fail "add wrote: $(cat "$work/etc/hosts")"
cmp -s "$work/etc/hosts.hkbak" <(printf '# mine\n127.0.0.1 localhost\n192.0.2.1 alpha.test a1 # office\n') ||
    fail "the backup is not the file as it was"
afterAdd=$(snapshot)
sleep 1
run 0 --etc "$work/etc" add 192.0.2.9 NEW.test
[ ! -s "$output/out" ] && [ ! -s "$output/err" ] || fail "the repeated add printed something"
[ "$(snapshot)" = "$afterAdd" ] || fail "the repeated add changed a file"

# disable, then again: the second changes nothing; list marks the entry; enable.
run 0 --etc "$work/etc" disable ALPHA.test
grep -qx '# 192.0.2.1 alpha.test a1 # office' "$work/etc/hosts" ||
    fail "disable wrote: $(cat "$work/etc/hosts")"
afterDisable=$(snapshot)
sleep 1
run 0 --etc "$work/etc" disable alpha.test
[ "$(snapshot)" = "$afterDisable" ] || fail "the repeated disable changed a file"
run 0 --etc "$work/etc" list
grep -qxF "$(printf '#192.0.2.1\talpha.test\ta1\toffice')" "$output/out" ||
    fail "list of a disabled entry: $(cat "$output/out")"
run 0 --etc "$work/etc" enable nope.test
oneErrorLine "enable nope.test"
run 0 --etc "$work/etc" enable alpha.test
grep -qx '192.0.2.1 alpha.test a1 # office' "$work/etc/hosts" ||
    fail "enable wrote: $(cat "$work/etc/hosts")"

# A file size limit (ulimit -f) below the new text: the program's own message and status 1,
# not a death by SIGXFSZ halfway, and no file changed.
printf '# %02000d\n' 0 >>"$work/etc/hosts"
beforeLimit=$(snapshot)
status=0
(ulimit -f 1 && exec "$program" --etc "$work/etc" add 192.0.2.10 limit.test) \
    >"$output/out" 2>"$output/err" || status=$?
[ "$status" -eq 1 ] || fail "a write past the file size limit ended with status $status"
oneErrorLine "add past the file size limit"
grep -q 'larger than this process may write (ulimit -f)$' "$output/err" ||
    fail "the file size limit was not named: $(cat "$output/err")"
[ "$(snapshot)" = "$beforeLimit" ] || fail "a write past the file size limit changed a file"

# Help: each command's, and the program's own, which names the commands.
run 0 import --help
for format in html firefox chromium; do
    grep -q "^  $format " "$output/out" || fail "import --help lists no $format: $(cat "$output/out")"
done
grep -q '^Usage: hostkite \[--etc DIR\] import FORMAT \[FILE\] \[--profile NAME\]' "$output/out" ||
    fail "import --help: $(cat "$output/out")"
run 0 --help
grep -q '^Usage: hostkite \[/batch \[/wav FILE\]\]' "$output/out" || fail "--help: $(cat "$output/out")"
grep -q 'verify \[NAME...\] \[--dry-run\] \[--json\]' "$output/out" || fail "--help names no verify"

# import without FILE reads the profile found from $HOME and $XDG_CONFIG_HOME as the program
# finds them (an empty XDG_CONFIG_HOME counts as unset), and says which on stderr. Dry runs:
# nothing is looked up, no file changes.
bookmarks='{"roots": {"bookmark_bar": {"type": "folder", "children": [
    {"type": "url", "name": "x", "url": "https://%s/"}]}}}'
mkdir -p "$work/home/.config/chromium/Default" "$work/xdg/chromium/Profile 1"
# shellcheck disable=SC2059
printf "$bookmarks" home.test >"$work/home/.config/chromium/Default/Bookmarks"
# shellcheck disable=SC2059
printf "$bookmarks" xdg.test >"$work/xdg/chromium/Profile 1/Bookmarks"
beforeImport=$(snapshot)
HOME="$work/home" XDG_CONFIG_HOME='' run 0 --etc "$work/etc" import chromium --dry-run
[ "$(cat "$output/out")" = "add home.test" ] || fail "import chromium printed: $(cat "$output/out")"
grep -qxF "hostkite: import: reading Chromium profile 'Default': $work/home/.config/chromium/Default/Bookmarks" \
    "$output/err" || fail "import chromium said: $(cat "$output/err")"
HOME="$work/home" XDG_CONFIG_HOME="$work/xdg" run 0 --etc "$work/etc" import chromium \
    --profile "Profile 1" --dry-run
[ "$(cat "$output/out")" = "add xdg.test" ] || fail "import --profile printed: $(cat "$output/out")"
HOME="$work/home" XDG_CONFIG_HOME='' run 1 --etc "$work/etc" import chromium --profile nope
oneErrorLine "import chromium --profile nope"
grep -qF "the profiles found: Default" "$output/err" || fail "unknown profile: $(cat "$output/err")"
HOME="$work/nohome" XDG_CONFIG_HOME='' run 1 --etc "$work/etc" import firefox
oneErrorLine "import firefox without a profile"
grep -qF "no Firefox profile found in $work/nohome/.mozilla/firefox, $work/nohome/.config/mozilla/firefox, " \
    "$output/err" || fail "no profile: $(cat "$output/err")"
[ "$(snapshot)" = "$beforeImport" ] || fail "an import from a profile changed a file"

# Any other first argument still means the window, which needs a display.
for args in "lists" "LIST" "/wav list" "x list"; do
    # shellcheck disable=SC2086
    QT_QPA_PLATFORM= run 2 $args
    grep -q 'no display to show the window on' "$output/err" || fail "$args: $(cat "$output/err")"
done
echo "cli-e2e: ok"
