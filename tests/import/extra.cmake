# libFuzzer targets for the import routines, with a short CTest run of each over its seed
# corpus. They need clang: the project's compiler when it is clang, else a clang++ beside it.
# With g++ alone they are left out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HOSTKITE_FUZZ_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(HOSTKITE_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()

# The fuzzer runtime is packaged apart from the compiler; make sure it links (once per build
# tree: the answer is cached).
if(HOSTKITE_FUZZ_CXX AND NOT DEFINED CACHE{HOSTKITE_IMPORT_FUZZ_OK})
  set(import_fuzz_probe ${CMAKE_CURRENT_BINARY_DIR}/import_fuzz_probe.cpp)
  file(WRITE ${import_fuzz_probe}
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${HOSTKITE_FUZZ_CXX} -std=c++20 -fsanitize=fuzzer,address ${import_fuzz_probe}
            -o ${CMAKE_CURRENT_BINARY_DIR}/import_fuzz_probe
    RESULT_VARIABLE import_fuzz_probe_result OUTPUT_QUIET ERROR_QUIET)
  if(import_fuzz_probe_result EQUAL 0)
    set(HOSTKITE_IMPORT_FUZZ_OK TRUE CACHE INTERNAL "clang++ links libFuzzer targets")
  else()
    set(HOSTKITE_IMPORT_FUZZ_OK FALSE CACHE INTERNAL "clang++ links libFuzzer targets")
  endif()
endif()

if(NOT HOSTKITE_FUZZ_CXX OR NOT HOSTKITE_IMPORT_FUZZ_OK)
  message(STATUS "Import fuzz targets skipped: no clang++ with the libFuzzer runtime")
else()
  message(STATUS "Import fuzz targets built with ${HOSTKITE_FUZZ_CXX}")
  set(import_fuzz_src ${CMAKE_SOURCE_DIR}/src/import)
  set(import_fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/import/fuzz)
  file(GLOB import_fuzz_headers CONFIGURE_DEPENDS ${import_fuzz_src}/*.h ${import_fuzz_dir}/*.h)
  set(import_fuzz_flags -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
      -fno-sanitize-recover=undefined -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src)

  set(import_fuzz_html_sources htmlscanner.cpp textpieces.cpp htmlbookmarkreaders.cpp urlrules.cpp
      urlsite.cpp splitfields.cpp)
  set(import_fuzz_url_sources urlrules.cpp)
  set(import_fuzz_profile_sources profilefile.cpp profilebookmarkreaders.cpp splitfields.cpp)

  foreach(import_fuzz_name html url profile)
    set(import_fuzz_target import_fuzz_${import_fuzz_name})
    set(import_fuzz_sources ${import_fuzz_dir}/${import_fuzz_name}fuzz.cpp)
    foreach(import_fuzz_source ${import_fuzz_${import_fuzz_name}_sources})
      list(APPEND import_fuzz_sources ${import_fuzz_src}/${import_fuzz_source})
    endforeach()
    set(import_fuzz_binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${import_fuzz_target})
    add_custom_command(OUTPUT ${import_fuzz_binary}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
      COMMAND ${HOSTKITE_FUZZ_CXX} ${import_fuzz_flags} ${import_fuzz_sources} -o ${import_fuzz_binary}
      DEPENDS ${import_fuzz_sources} ${import_fuzz_headers}
      COMMENT "Building fuzz target ${import_fuzz_target} with clang"
      VERBATIM)
    add_custom_target(${import_fuzz_target} ALL DEPENDS ${import_fuzz_binary})

    # New inputs go to a scratch corpus in the build tree; the seeds stay untouched.
    set(import_fuzz_work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${import_fuzz_target}.run)
    add_test(NAME ${import_fuzz_target}
      COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/corpus\" && exec \"$2\" -max_total_time=5 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=\"$1/\" \"$1/corpus\" \"$3\""
              sh ${import_fuzz_work} ${import_fuzz_binary} ${import_fuzz_dir}/corpus/${import_fuzz_name})
    set_tests_properties(${import_fuzz_target} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endforeach()
endif()
