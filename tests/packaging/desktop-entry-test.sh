#!/usr/bin/env bash
# The desktop entry as a desktop reads it: valid by desktop-file-validate (errors and warnings
# fail, hints are shown), in the Utility and Network categories, starting the launcher with
# ETC=/etc and USE_HOSTS_FIRST=1, with the icon the package installs.
#
# Usage: desktop-entry-test.sh ENTRY
set -euo pipefail
entry=$1

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (desktop-file-utils)"
report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
if grep -E ": (error|warning): " <<<"$report"; then
    fail "desktop-file-validate complains"
fi
[ -z "$report" ] || echo "$report"

# The value of KEY in the [Desktop Entry] group.
value() {
    awk -v key="$1" '
        /^\[/ { inGroup = ($0 == "[Desktop Entry]") }
        inGroup && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
    ' "$entry"
}

[ "$(value Type)" = Application ] || fail "Type is not Application"
[ "$(value Name)" = Hostkite ] || fail "Name is not Hostkite"
[ "$(value Icon)" = hostkite ] || fail "Icon is '$(value Icon)', not the installed icon name hostkite"
[ "$(value Terminal)" = false ] || fail "Terminal is not false"
categories=";$(value Categories)"
[[ "$categories" == *";Utility;"* ]] || fail "not in the Utility category: $categories"
[[ "$categories" == *";Network;"* ]] || fail "not in the Network category: $categories"

# Exec: env with exactly the two settings, then the launcher, and no field codes (the
# program takes no files).
read -r -a exec <<<"$(value Exec)"
[ "${exec[0]}" = env ] || fail "Exec does not set the environment through env: ${exec[*]}"
settings=()
i=1
while [[ "${exec[i]:-}" == *=* ]]; do
    settings+=("${exec[i]}")
    i=$((i + 1))
done
[ "$(printf '%s\n' "${settings[@]}" | sort | tr '\n' ' ')" = "ETC=/etc USE_HOSTS_FIRST=1 " ] ||
    fail "Exec sets '${settings[*]}' instead of ETC=/etc and USE_HOSTS_FIRST=1"
[ "${exec[i]:-}" = hostkite-launch ] || fail "Exec does not start the launcher: ${exec[*]}"
[ $((i + 1)) -eq ${#exec[@]} ] || fail "Exec has arguments after the launcher: ${exec[*]}"
echo "desktop entry: ok"
