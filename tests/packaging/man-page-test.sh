#!/usr/bin/env bash
# The manual page renders with man -l without a single groff or man warning, its NAME line
# is one whatis/apropos can index, its version is the project's, and it covers the command
# line, the environment, the files and batch mode.
#
# Usage: man-page-test.sh PAGE VERSION
set -euo pipefail
page=$1
version=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v man >/dev/null || fail "man is missing (man-db)"
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man --warnings=all -l "$page" 2>"$errors") ||
    fail "man -l failed: $(cat "$errors")"
[ ! -s "$errors" ] || fail "man -l warns: $(cat "$errors")"
# groff's own check with every warning on, for what man might hide.
groffErrors=$(groff -man -ww -z -t -Tutf8 "$page" 2>&1) || fail "groff failed: $groffErrors"
[ -z "$groffErrors" ] || fail "groff warns: $groffErrors"

whatis=$(lexgrog "$page") || fail "lexgrog cannot parse the NAME section"
for name in hostkite hostkite-launch; do
    grep -qF "\"$name - keep and verify" <<<"$whatis" || fail "no whatis entry for $name: $whatis"
done

th=$(grep -m1 '^\.TH ' "$page")
[[ "$th" == *"\"Hostkite $version\""* ]] || fail "the page says '$th', the project is at $version"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS "BATCH MODE" ENVIRONMENT FILES "EXIT STATUS" \
    PERMISSIONS EXAMPLES "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "no section $section"
done
# Rendered again on lines too long to break, so that no phrase is split or hyphenated.
wide=$(LC_ALL=C.UTF-8 MANWIDTH=2000 man -l "$page" 2>/dev/null)
for word in /batch /wav ETC USE_HOSTS_FIRST XDG_CONFIG_HOME DISPLAY hostkite.ini hostkite.dat \
    hosts.HKB hostkite.html "Hostkite has updated your Hosts file(s)." \
    "Hostkite could not update your Hosts file:" "hostkite /batch" places.sqlite Bookmarks \
    resolvectl "nscd"; do
    grep -qF -- "$word" <<<"$wide" || fail "the page never mentions $word"
done
echo "man page: ok"
