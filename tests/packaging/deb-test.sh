#!/usr/bin/env bash
# Builds the Debian package of a build with cpack into a temporary directory and checks it
# without installing it: its control fields (dependencies found by dpkg-shlibdeps and the
# run-time ones it cannot see), the owner and modes of its files, a stripped program, and the
# installed files themselves (installed-check.sh on the unpacked tree).
#
# Usage: deb-test.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
here=$(dirname "$(readlink -f "$0")")

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! log=$(cd "$build" && cpack -G DEB -B "$out" 2>&1); then
    echo "$log" >&2
    fail "cpack -G DEB failed"
fi
shopt -s nullglob
debs=("$out"/hostkite_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "cpack made ${#debs[@]} packages named hostkite_*.deb: $(ls "$out")"
deb=${debs[0]}
echo "built $(basename "$deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = hostkite ] || fail "Package is $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is $(field Architecture)"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
echo "Depends: $(field Depends)"
# The package names of Depends, alternatives included, one a line.
names=$(tr ',|' '\n\n' <<<"$(field Depends)" | sed 's/(.*)//; s/ //g' | grep -v '^$')
# What the program links (from dpkg-shlibdeps) and what it loads at run time.
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6multimedia6 libqt6svg6 \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio; do
    grep -qxF "$package" <<<"$names" || fail "$package is not in Depends"
done
# A clean system: apt, with this machine's package lists and nothing installed, must find
# everything the package needs, all the way down.
if compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
    : >"$out/empty-status"
    if ! simulation=$(apt-get -s -o Dir::State::status="$out/empty-status" install "$deb" 2>&1); then
        echo "$simulation" >&2
        fail "apt cannot install the package on a system that has nothing yet"
    fi
    grep -q '^Inst hostkite ' <<<"$simulation" || fail "apt would not install hostkite: $simulation"
    echo "on a clean system apt would install $(grep -c '^Inst ' <<<"$simulation") packages"
else
    echo "no apt package lists here (apt-get update): the clean-system check is left out"
fi

# Files: owned by root, programs 755, everything else 644, nothing outside /usr.
listing=$(dpkg-deb -c "$deb")
! grep -v ' root/root ' <<<"$listing" || fail "files not owned by root/root"
! awk '$6 !~ /^\.\/usr\// && $6 != "./" { print; bad = 1 } END { exit !bad }' <<<"$listing" ||
    fail "files outside /usr"
! awk '$1 ~ /^-/ && $6 !~ /^\.\/usr\/(bin|libexec)\// && $1 != "-rw-r--r--" { print; bad = 1 } END { exit !bad }' <<<"$listing" ||
    fail "data files not 644"
! awk '$1 ~ /^-/ && $6 ~ /^\.\/usr\/(bin|libexec)\// && $1 != "-rwxr-xr-x" { print; bad = 1 } END { exit !bad }' <<<"$listing" ||
    fail "programs not 755"
# The helper that writes /etc/hosts for a normal user, and the polkit action that starts it.
grep -q ' \./usr/libexec/hostkite/hostkite-apply$' <<<"$listing" || fail "no hostkite-apply in the package"
grep -q ' \./usr/share/polkit-1/actions/org\.hostkite\.apply\.policy$' <<<"$listing" ||
    fail "no polkit action in the package"
grep -qw pkexec <<<"$(field Recommends)" || fail "pkexec is not in Recommends"

dpkg-deb -x "$deb" "$out/root"
for program in usr/bin/hostkite usr/libexec/hostkite/hostkite-apply; do
    ! readelf -S "$out/root/$program" | grep -q '\.debug_info' || fail "$program is not stripped"
done
[ -f "$out/root/usr/share/man/man1/hostkite.1.gz" ] || fail "no manual page in the package"
"$here/installed-check.sh" "$out/root/usr"
echo "package: ok"
