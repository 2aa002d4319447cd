# The program as a process, for the starts that end before it does anything.
if(HOSTKITE_BUILD_GUI)
  add_test(NAME app.early_exits
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/app/early-exits.sh $<TARGET_FILE:hostkite>
            ${PROJECT_VERSION})
  set_tests_properties(app.early_exits PROPERTIES TIMEOUT 120)
endif()
