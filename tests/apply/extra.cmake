# The helper's rules are tested on its test build, which writes below $HOSTKITE_APPLY_TEST_ETC.
target_compile_definitions(apply_tests PRIVATE
  HOSTKITE_APPLY_TEST_PROGRAM="$<TARGET_FILE:hostkite-apply-test>")
add_dependencies(apply_tests hostkite-apply-test)
