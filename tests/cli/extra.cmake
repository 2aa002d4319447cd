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
endif()
