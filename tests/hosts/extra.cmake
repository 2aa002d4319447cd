# Writes of the HOSTS file cut short by SIGKILL or by a full disk, each on a throw-away file
# system in a mount namespace of its own (tests/hosts/sandbox/write-crash.sh), and the starts
# that finish a write in place cut short (journal). Without root they are skipped; under
# CI=true that is a failure instead.
# The probe writes through the session, as every front door of the program does.
add_executable(hosts_write_probe ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/writeprobe.cpp)
target_link_libraries(hosts_write_probe PRIVATE hostkite_session)

foreach(mode atomic in-place full-disk)
  add_test(NAME hosts.sandbox.write_cut_short.${mode}
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/write-crash.sh
            $<TARGET_FILE:hosts_write_probe> ${mode})
  set_tests_properties(hosts.sandbox.write_cut_short.${mode} PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS crash)
endforeach()

# The table of lines as the system's resolver reads them: glibc itself, asked in the DNS sandbox
# with "hosts: files", against the rows the program reads, before and after a written change.
add_executable(hosts_resolver_compare ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/resolvercompare.cpp)
target_link_libraries(hosts_resolver_compare PRIVATE hostkite_session)
add_test(NAME hosts.sandbox.resolver_compare
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox --files-only --
          $<TARGET_FILE:hosts_resolver_compare>)
set_tests_properties(hosts.sandbox.resolver_compare PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
# Another user swapping links and files in a loop while runs of root's read and write them
# (tests/hosts/sandbox/link-swap.sh): the command line, the launcher with a user's HOME and
# the helper, each kind of write and the data file's read. Needs root; skipped without it,
# a failure under CI=true.
add_executable(hosts_link_swapper ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/linkswapper.cpp)
if(HOSTKITE_BUILD_GUI)
  add_test(NAME hosts.sandbox.link_swap
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/link-swap.sh
            $<TARGET_FILE:hostkite> $<TARGET_FILE:hostkite-apply-test>
            $<TARGET_FILE:hosts_link_swapper> ${CMAKE_SOURCE_DIR}/packaging/hostkite-launch)
  set_tests_properties(hosts.sandbox.link_swap PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 900 LABELS attack)
endif()
# 36 in-place writes of a 170,000-line file killed at random moments (its journal's own write
# included), with the starts after them killed too now and then while they finish the write.
add_test(NAME hosts.sandbox.write_cut_short.journal
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/write-crash.sh
          $<TARGET_FILE:hosts_write_probe> journal 36 170000)
set_tests_properties(hosts.sandbox.write_cut_short.journal PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 600 LABELS crash)
