# libFuzzer targets for the import readers (tests/fuzz/fuzz.cmake builds them and runs each
# briefly over its seed corpus).
if(HOSTKITE_FUZZ_ENABLED)
  set(import_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/import/fuzz)
  hostkite_add_fuzz_target(NAME import_fuzz_html CORPUS ${import_fuzz_dir}/corpus/html
    SOURCES ${import_fuzz_dir}/htmlfuzz.cpp import/htmlscanner.cpp import/textpieces.cpp
            import/htmlbookmarkreaders.cpp import/urlrules.cpp import/urlsite.cpp
            hosts/splitfields.cpp)
  hostkite_add_fuzz_target(NAME import_fuzz_url CORPUS ${import_fuzz_dir}/corpus/url
    SOURCES ${import_fuzz_dir}/urlfuzz.cpp import/urlrules.cpp)
  hostkite_add_fuzz_target(NAME import_fuzz_profile CORPUS ${import_fuzz_dir}/corpus/profile
    SOURCES ${import_fuzz_dir}/profilefuzz.cpp import/profilefile.cpp
            import/profilebookmarkreaders.cpp hosts/splitfields.cpp)
  hostkite_add_fuzz_target(NAME import_fuzz_text CORPUS ${import_fuzz_dir}/corpus/text
    SOURCES ${import_fuzz_dir}/textfuzz.cpp import/textbookmarkreaders.cpp
            import/favoritesreader.cpp import/textpieces.cpp import/urlrules.cpp
            import/urlsite.cpp)
  hostkite_add_fuzz_target(NAME import_fuzz_chromium CORPUS ${import_fuzz_dir}/corpus/chromium
    SOURCES ${import_fuzz_dir}/chromiumfuzz.cpp import/chromiumbookmarks.cpp import/urlrules.cpp
            import/urlsite.cpp
    QT Core)
endif()

# A test that only means something for a user whom the file system can refuse: as root it
# runs again as nobody (as root, the test itself is skipped).
add_test(NAME import.unprivileged.ReadFavorites.UnreadableSubdirectoryIsPassedOver
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/support/as-unprivileged $<TARGET_FILE:import_tests>
          --gtest_filter=ReadFavorites.UnreadableSubdirectoryIsPassedOver)
set_tests_properties(import.unprivileged.ReadFavorites.UnreadableSubdirectoryIsPassedOver
  PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
