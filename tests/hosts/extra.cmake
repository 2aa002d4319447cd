# Writes of the HOSTS file cut short by SIGKILL or by a full disk, each on a throw-away file
# system in a mount namespace of its own (tests/hosts/sandbox/write-crash.sh). Without root
# they are skipped; under CI=true that is a failure instead.
add_executable(hosts_write_probe ${CMAKE_CURRENT_SOURCE_DIR}/hosts/sandbox/writeprobe.cpp)
target_link_libraries(hosts_write_probe PRIVATE hostkite_core)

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
target_link_libraries(hosts_resolver_compare PRIVATE hostkite_core)
add_test(NAME hosts.sandbox.resolver_compare
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox --files-only --
          $<TARGET_FILE:hosts_resolver_compare>)
set_tests_properties(hosts.sandbox.resolver_compare PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
