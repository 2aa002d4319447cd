#!/usr/bin/env bash
# The polkit action of the helper, as the package installs it: `cmake --install` of a build
# into a staging directory (prefix /usr), then, in a private mount and process namespace, the
# staged action file joins polkit's own in /usr/share/polkit-1/actions, a system bus and
# polkitd of their own start, and `pkaction --action-id org.hostkite.apply` must list it with
# its implicit authorisations and the installed helper's path. Nothing of this machine's
# polkit or D-Bus is touched. Needs root (the namespaces); without it the test is skipped, and
# fails under CI=true.
#
# Usage: polkit-action-test.sh BUILD_DIR
set -euo pipefail
testWorld="polkit's world"
# shellcheck source=SCRIPTDIR/../support/sandbox-preamble.sh
. "$(dirname "$(readlink -f "$0")")/../support/sandbox-preamble.sh"

action=org.hostkite.apply
helper=/usr/libexec/hostkite/hostkite-apply

if [ "${1:-}" = "--inside" ]; then
    stage=$2
    mkdir -p "$stage/run-dbus" "$stage/actions"
    cp -a /usr/share/polkit-1/actions/. "$stage/actions/"
    cp "$stage/usr/share/polkit-1/actions/$action.policy" "$stage/actions/"
    mount --bind "$stage/actions" /usr/share/polkit-1/actions
    mount --bind "$stage/run-dbus" /run/dbus
    dbus-daemon --system --fork --nopidfile
    for _ in $(seq 50); do
        [ -S /run/dbus/system_bus_socket ] && break
        sleep 0.1
    done
    /usr/lib/polkit-1/polkitd --no-debug >"$stage/polkitd.log" 2>&1 &
    listed=""
    for _ in $(seq 100); do
        if listed=$(pkaction --action-id "$action" --verbose 2>&1); then
            break
        fi
        sleep 0.1
    done
    echo "$listed"
    grep -q "^$action:" <<<"$listed" || { cat "$stage/polkitd.log" >&2; fail "pkaction does not list $action"; }
    # The answer is kept only for an active local session; elsewhere every save asks.
    grep -Eq "implicit active: +auth_admin_keep$" <<<"$listed" ||
        fail "implicit active is not auth_admin_keep"
    for kind in any inactive; do
        grep -Eq "implicit $kind: +auth_admin$" <<<"$listed" ||
            fail "implicit $kind is not auth_admin"
    done
    grep -Eq "org.freedesktop.policykit.exec.path -> $helper\$" <<<"$listed" ||
        fail "the action does not name $helper"
    echo "polkit action: ok"
    exit 0
fi

build=$(readlink -f "$1")
needRoot "namespaces and mounts"
needTools pkaction
[ -x /usr/lib/polkit-1/polkitd ] || cannot "polkitd is not installed (scripts/install-deps)"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
if ! log=$(DESTDIR="$stage" cmake --install "$build" --prefix /usr 2>&1); then
    echo "$log" >&2
    fail "cmake --install failed (is everything built? cmake --build $build)"
fi
[ -f "$stage/usr/share/polkit-1/actions/$action.policy" ] || fail "the action is not installed"
[ -x "$stage$helper" ] || fail "the helper is not installed as $helper"
# The namespace's processes (the bus, polkitd) end with it.
unshare --mount --pid --fork --mount-proc --propagation private \
    "$testScript" --inside "$stage"
