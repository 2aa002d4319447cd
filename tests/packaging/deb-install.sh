#!/usr/bin/env bash
# CI's package step: builds the Debian package of a finished build, installs it into this
# machine with apt as a user would, checks what it installed and runs the installed program in
# the DNS sandbox (installed-check.sh /usr), then removes the package again. The package is
# left in BUILD_DIR/package.
#
# A fault of the package fails this. What lies outside the project does not: no root here, or
# apt unable to reach the package archive for a dependency that is not installed yet. Then it
# says why and exits 0 (77 with --skip-status).
#
# Usage: deb-install.sh [--skip-status] BUILD_DIR SANDBOX
set -euo pipefail
skipStatus=0
if [ "${1:-}" = "--skip-status" ]; then
    skipStatus=77
    shift
fi
build=$(readlink -f "$1")
sandbox=$(readlink -f "$2")
here=$(dirname "$(readlink -f "$0")")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIPPED: the package was not installed: $*" >&2
    exit "$skipStatus"
}

[ "$(id -u)" -eq 0 ] || skip "installing it needs root"

out="$build/package"
rm -rf "$out"
mkdir -p "$out"
if ! log=$(cd "$build" && cpack -G DEB -B "$out" 2>&1); then
    echo "$log" >&2
    fail "cpack -G DEB failed"
fi
rm -rf "$out/_CPack_Packages"
shopt -s nullglob
debs=("$out"/hostkite_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named hostkite_*.deb"
deb=${debs[0]}
echo "built $deb"

export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
installed() { dpkg-query -W -f='${Status}' hostkite 2>/dev/null | grep -q 'install ok installed'; }
remove() {
    if installed; then
        "${apt[@]}" purge hostkite >/dev/null || echo "could not remove the hostkite package" >&2
    fi
}
# apt does not install a package over the same version, so one left from an earlier run would
# be checked instead of this one.
remove
trap remove EXIT

# Network trouble, a busy package manager: not the package's fault.
outside='Failed to fetch|Temporary failure resolving|Could not resolve|Could not connect|Unable to connect|Connection (failed|timed out|refused)|Hash Sum mismatch|Could not get lock|Unable to acquire the dpkg frontend lock'
aptInstall() {
    "${apt[@]}" install "$deb" >"$out/apt.log" 2>&1
}
if ! aptInstall; then
    cat "$out/apt.log" >&2
    if grep -Eq "$outside" "$out/apt.log"; then
        skip "apt could not fetch a dependency"
    fi
    # A dependency apt cannot find may only mean old package lists: read them anew once.
    if grep -Eq 'not installable|Unable to locate|has no installation candidate' "$out/apt.log"; then
        "${apt[@]}" update >"$out/apt-update.log" 2>&1 || skip "apt-get update failed: $(tail -3 "$out/apt-update.log")"
        if ! aptInstall; then
            cat "$out/apt.log" >&2
            grep -Eq "$outside" "$out/apt.log" && skip "apt could not fetch a dependency"
            fail "apt could not install the package"
        fi
    else
        fail "apt could not install the package"
    fi
fi
installed || fail "apt ended well but hostkite is not installed"
echo "installed $(dpkg-query -W -f='${Package} ${Version}' hostkite)"

# dpkg knows every file, and man and the desktop find them where they look.
dpkg -L hostkite | grep -qx /usr/bin/hostkite || fail "dpkg does not list /usr/bin/hostkite"
[ "$(command -v hostkite)" = /usr/bin/hostkite ] || fail "hostkite is not the one on PATH"
[ "$(man -w hostkite 2>/dev/null)" = /usr/share/man/man1/hostkite.1.gz ] ||
    fail "man -w hostkite finds: $(man -w hostkite 2>&1)"
"$here/installed-check.sh" /usr "$sandbox"

remove
! installed || fail "the package could not be removed"
[ ! -e /usr/bin/hostkite ] || fail "removing the package left /usr/bin/hostkite"
echo "package installed, checked and removed: ok"
