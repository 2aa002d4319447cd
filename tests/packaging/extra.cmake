# Packaging: the desktop entry, the manual page and the launcher as they are in the source
# tree; `cmake --install` and `cpack -G DEB` of this build (they need everything built, as
# `cmake --build` does); the installed program at work in the DNS sandbox.
if(HOSTKITE_BUILD_GUI)
  set(packagingTests ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
  add_test(NAME packaging.desktop_entry
    COMMAND ${packagingTests}/desktop-entry-test.sh ${CMAKE_SOURCE_DIR}/packaging/hostkite.desktop)
  add_test(NAME packaging.man_page
    COMMAND ${packagingTests}/man-page-test.sh ${CMAKE_SOURCE_DIR}/packaging/hostkite.1
            ${PROJECT_VERSION})
  add_test(NAME packaging.launcher
    COMMAND ${packagingTests}/launcher-test.sh ${CMAKE_SOURCE_DIR}/packaging/hostkite-launch)
  add_test(NAME packaging.install_tree
    COMMAND ${packagingTests}/install-test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME packaging.installed_batch
    COMMAND ${packagingTests}/install-test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox)
  add_test(NAME packaging.deb_package
    COMMAND ${packagingTests}/deb-test.sh ${CMAKE_BINARY_DIR})
  add_test(NAME packaging.polkit_action
    COMMAND ${packagingTests}/polkit-action-test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(packaging.polkit_action PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
  # One cmake --install or cpack at a time: each writes install_manifest.txt in the build.
  set_tests_properties(packaging.install_tree packaging.installed_batch packaging.deb_package
    packaging.polkit_action PROPERTIES RESOURCE_LOCK hostkite_install)
  set_tests_properties(packaging.installed_batch PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  set_tests_properties(packaging.deb_package PROPERTIES TIMEOUT 600)
endif()
