# The folders' layering, checked on their #include lines.
add_test(NAME layering_check
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/layering-check.sh ${CMAKE_SOURCE_DIR}/src)
set_tests_properties(layering_check PROPERTIES SKIP_RETURN_CODE 77)
# The check itself, on a small tree with one violation of each kind.
add_test(NAME layering_check_catches_violations
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/layering-check-test.sh)

# The program started as a process in batch mode, inside the DNS sandbox.
if(HOSTKITE_BUILD_GUI)
  add_test(NAME mainwin.batch_end_to_end
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/mainwin/batch-e2e.sh $<TARGET_FILE:hostkite>
            ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox)
  set_tests_properties(mainwin.batch_end_to_end PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 200)
endif()

# The window with the real resolver, inside the DNS sandbox.
if(HOSTKITE_BUILD_GUI)
  add_executable(mainwin_sandbox_tests ${CMAKE_CURRENT_SOURCE_DIR}/mainwin/sandbox/quickadd_e2e.cpp)
  target_link_libraries(mainwin_sandbox_tests PRIVATE hostkite_mainwin hostkite_services Qt6::Test
    GTest::gtest)
  target_include_directories(mainwin_sandbox_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME mainwin.sandbox.QuickAddVerifiesAndRewrites
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/dns-sandbox --record new.test,198.51.100.9
      -- $<TARGET_FILE:mainwin_sandbox_tests>)
  set_tests_properties(mainwin.sandbox.QuickAddVerifiesAndRewrites PROPERTIES
    SKIP_RETURN_CODE 77 TIMEOUT 120 ENVIRONMENT "RES_OPTIONS=timeout:1 attempts:1")
endif()

# The window's saves through pkexec run the test build of the privileged helper.
if(HOSTKITE_BUILD_GUI)
  target_compile_definitions(mainwin_tests PRIVATE
    HOSTKITE_APPLY_TEST_PROGRAM="$<TARGET_FILE:hostkite-apply-test>")
  add_dependencies(mainwin_tests hostkite-apply-test)
  # When the helper is used depends on what the file system refuses: as root, again as nobody.
  add_test(NAME mainwin.unprivileged.PrivilegedSave.WhenTheHelperIsUsed
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/as-unprivileged $<TARGET_FILE:mainwin_tests>
            --gtest_filter=PrivilegedSave.WhenTheHelperIsUsed)
  set_tests_properties(mainwin.unprivileged.PrivilegedSave.WhenTheHelperIsUsed
    PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
