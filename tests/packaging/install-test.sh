#!/usr/bin/env bash
# `cmake --install` of a build into a staging directory (prefix /usr, as the package has it),
# then installed-check.sh on what it installed: the files, and with SANDBOX the installed
# program at work in the DNS sandbox.
#
# Usage: install-test.sh BUILD_DIR [SANDBOX]
set -euo pipefail
build=$1
sandbox=${2:-}
here=$(dirname "$(readlink -f "$0")")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# A normal user runs the installed program in one of the checks.
chmod 755 "$stage"
if ! log=$(DESTDIR="$stage" cmake --install "$build" --prefix /usr 2>&1); then
    echo "$log" >&2
    echo "FAIL: cmake --install failed (is everything built? cmake --build $build)" >&2
    exit 1
fi
"$here/installed-check.sh" "$stage/usr" $sandbox
