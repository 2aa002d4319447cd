# The commands as processes: without a display, and against a name server in the DNS sandbox.
if(HOSTKITE_BUILD_GUI)
  add_test(NAME cli.end_to_end
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli-e2e.sh $<TARGET_FILE:hostkite>)
  set_tests_properties(cli.end_to_end PROPERTIES TIMEOUT 120)
  add_test(NAME cli.sandbox.VerifyDryRunThenRun
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/cli-sandbox.sh $<TARGET_FILE:hostkite>
            ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox)
  set_tests_properties(cli.sandbox.VerifyDryRunThenRun PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120 ENVIRONMENT "RES_OPTIONS=timeout:1 attempts:1")
  # Writers that meet: two adds at once, and an add while another program appends a line
  # without taking the lock, 30 rounds each. A lost line fails, and so does a refusal: every
  # command must end with its change made. bench/cli/run-race-bench runs more.
  add_test(NAME cli.concurrent_writes
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/cli/concurrent-writes.sh --strict $<TARGET_FILE:hostkite> 30)
  set_tests_properties(cli.concurrent_writes PROPERTIES TIMEOUT 600)
endif()
