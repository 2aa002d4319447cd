# End-to-end tests of verification with real lookups, run inside the DNS sandbox
# (tests/support/dns-sandbox). Without root or namespaces they are skipped; under CI=true the
# sandbox script makes that a failure instead.
set(HOSTKITE_DNS_SANDBOX ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox)

add_executable(verify_sandbox_tests
  ${CMAKE_CURRENT_SOURCE_DIR}/verify/sandbox/sandboxmain.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/verify/sandbox/endtoend_test.cpp)
target_link_libraries(verify_sandbox_tests PRIVATE hostkite_verify GTest::gtest GTest::gmock)
target_compile_definitions(verify_sandbox_tests PRIVATE
  HOSTKITE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/verify/data")

add_executable(verify_exit_probe ${CMAKE_CURRENT_SOURCE_DIR}/verify/sandbox/exitprobe.cpp)
target_link_libraries(verify_exit_probe PRIVATE hostkite_verify)
add_dependencies(verify_sandbox_tests verify_exit_probe)

# The records every sandbox test can ask for; names in slow.test never get an answer.
set(HOSTKITE_SANDBOX_RECORDS
  --record moved.test,198.51.100.10
  --record stays.test,198.51.100.11
  --record broadcast.test,255.255.255.255
  --record reverse.test,192.0.2.18
  --record reverse6.test,2001:db8::18
  --record removed.test,198.51.100.20
  --record v6moved.test,2001:db8::99
  --record v4only.test,198.51.100.22
  --record v6only.test,2001:db8::23
  --record infile.test,198.51.100.30
  --record intranet.test,198.51.100.40
  --record broadcasthost.test,198.51.100.41
  --silent slow.test)

foreach(case IsSealed ResolversAnswer LookupAsksTheNameServerAndLeavesTheFileInPlace
        NameResolutionNeverBreaksDuringARun ResolvedStubThatAnswersFromTheFileIsNotBelieved
        BrokenResolverConfigurationsGiveNoAnswer
        VerifyAllOverAHostsFile SilentNamesDoNotHoldUpTheOthers
        StopEndsARunOverSlowNamesWithoutWaitingForThem
        ExitDuringARunLeavesTheHostsFileInPlaceWithTheNewestContent)
  add_test(NAME verify.sandbox.${case}
    COMMAND ${HOSTKITE_DNS_SANDBOX} ${HOSTKITE_SANDBOX_RECORDS}
      -- $<TARGET_FILE:verify_sandbox_tests> --gtest_filter=Sandbox.${case})
  set_tests_properties(verify.sandbox.${case} PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    ENVIRONMENT "RES_OPTIONS=timeout:1 attempts:1;HOSTKITE_EXIT_PROBE=$<TARGET_FILE:verify_exit_probe>")
endforeach()
