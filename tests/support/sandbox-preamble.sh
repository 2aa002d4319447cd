# shellcheck shell=bash
# What the tests that need root, namespaces or the DNS sandbox share (bash, sourced). A world
# that cannot be made here is not the program's fault: such a test says why and is skipped
# (77), except under CI=true, where it fails instead.
#
# Set before sourcing (both optional):
#   testName   the name messages start with (default: the script's name without .sh)
#   testWorld  what the test makes, for "cannot make ..." (default: "the test's world")
#
#   fail TEXT                 the test failed: "FAIL: TEXT", status 1
#   cannot REASON             the test's world cannot be made here: skipped, or failed under CI
#   needRoot WHY              cannot, unless run as root
#   needTools TOOL...         cannot, unless each tool is installed
#   needUnshare FLAG...       cannot, unless `unshare FLAG... true` is allowed here
#   runInDnsSandbox SANDBOX [OPTION...] -- [ARGUMENT...]
#                             runs this script again in the DNS sandbox (tests/support/dns-sandbox
#                             with those options) as `SCRIPT --inside ARGUMENT...`; never returns
#   needDnsSandbox            fails unless running inside the DNS sandbox: the part of a test
#                             that writes /etc/hosts runs nowhere else
testName=${testName:-$(basename "$0" .sh)}
testWorld=${testWorld:-"the test's world"}
# This script, by a path that still holds after a cd.
testScript=$(readlink -f "$0")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cannot() {
    echo "$testName: cannot make $testWorld: $*" >&2
    if [ "${CI:-}" = "true" ]; then
        exit 1
    fi
    echo "$testName: skipped (set CI=true to make this a failure)" >&2
    exit 77
}

needRoot() {
    [ "$(id -u)" -eq 0 ] || cannot "it needs root ($*)"
}

needTools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || cannot "'$tool' is not installed (scripts/install-deps)"
    done
}

needUnshare() {
    needTools unshare
    unshare "$@" true 2>/dev/null || cannot "unshare $* is refused here"
}

runInDnsSandbox() {
    local sandbox=$1
    shift
    local options=()
    while (($#)) && [ "$1" != "--" ]; do
        options+=("$1")
        shift
    done
    (($#)) && shift
    exec "$sandbox" "${options[@]}" -- "$testScript" --inside "$@"
}

needDnsSandbox() {
    [ "${HOSTKITE_DNS_SANDBOX:-}" = 1 ] || fail "--inside is only for the DNS sandbox"
}
