# The program started as a process in batch mode, inside the DNS sandbox.
if(HOSTKITE_BUILD_GUI)
  add_test(NAME mainwin.batch_end_to_end
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mainwin/batch-e2e.sh $<TARGET_FILE:hostkite>
            ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox)
  set_tests_properties(mainwin.batch_end_to_end PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 200)
endif()
