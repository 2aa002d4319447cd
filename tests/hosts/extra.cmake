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
