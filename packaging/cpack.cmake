# The Debian package: `cpack -G DEB` in a build directory (after building everything) writes
# hostkite_<version>-<release>_<arch>.deb. Included from the top CMakeLists.txt after every
# install rule.

set(CPACK_PACKAGE_NAME hostkite)
set(CPACK_PACKAGE_VENDOR "Hostkite developers")
set(CPACK_PACKAGE_CONTACT "Hostkite developers <hostkite@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop manager for the HOSTS file")
# Lines as dpkg shows them: CPack indents each, and an empty line becomes " .".
set(CPACK_PACKAGE_DESCRIPTION [[
Hostkite shows the HOSTS file (/etc/hosts) as a table of host names,
addresses, aliases and comments. It adds, changes and removes entries,
imports host names from bookmark files, rewrites the file after every
change and copies it to mirror paths.

It verifies entries by asking the name service for each host's current
address, with the HOSTS file set aside while it asks. In batch mode it
does so unattended, from cron or a service, printing its result where
there is no display.]])
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_SOURCE_GENERATOR TXZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/\\\\.cache/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the program links come from dpkg-shlibdeps. What it cannot see is loaded at
# run time: GStreamer and its plugins play the batch sound through Qt Multimedia; Qt's SQLite
# driver reads Firefox's bookmarks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, gstreamer1.0-pulseaudio, libqt6sql6-sqlite")
# The window on a Wayland desktop without going through X, the theme the icons belong to, and
# pkexec, through which a normal user saves /etc/hosts (without it the window shows the file
# read-only).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, hicolor-icon-theme, pkexec")

include(CPack)
