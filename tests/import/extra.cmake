# libFuzzer targets for the import routines, with a short CTest run of each over its seed
# corpus. They need clang: the project's compiler when it is clang, else a clang++ beside it.
# With g++ alone they are left out.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HOSTKITE_FUZZ_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(HOSTKITE_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()

set(hostkite_fuzz_ok FALSE)
if(HOSTKITE_FUZZ_CXX)
  # The fuzzer runtime is packaged apart from the compiler; make sure it links.
  set(probe ${CMAKE_CURRENT_BINARY_DIR}/import_fuzz_probe.cpp)
  file(WRITE ${probe}
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${HOSTKITE_FUZZ_CXX} -std=c++20 -fsanitize=fuzzer,address ${probe}
            -o ${CMAKE_CURRENT_BINARY_DIR}/import_fuzz_probe
    RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_QUIET)
  if(probe_result EQUAL 0)
    set(hostkite_fuzz_ok TRUE)
  endif()
endif()

if(NOT hostkite_fuzz_ok)
  message(STATUS "Import fuzz targets skipped: no clang++ with the libFuzzer runtime")
else()
  message(STATUS "Import fuzz targets built with ${HOSTKITE_FUZZ_CXX}")
  set(import_src ${CMAKE_SOURCE_DIR}/src/import)
  set(fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/import/fuzz)
  file(GLOB import_headers CONFIGURE_DEPENDS ${import_src}/*.h ${fuzz_dir}/*.h)
  set(fuzz_flags -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
      -fno-sanitize-recover=undefined -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src)

  set(html_sources htmlscanner.cpp textpieces.cpp htmlbookmarkreaders.cpp urlrules.cpp
      urlsite.cpp splitfields.cpp)
  set(url_sources urlrules.cpp)
  set(profile_sources profilefile.cpp profilebookmarkreaders.cpp splitfields.cpp)

  foreach(name html url profile)
    set(target import_fuzz_${name})
    set(sources ${fuzz_dir}/${name}fuzz.cpp)
    foreach(source ${${name}_sources})
      list(APPEND sources ${import_src}/${source})
    endforeach()
    set(binary ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${target})
    add_custom_command(OUTPUT ${binary}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz
      COMMAND ${HOSTKITE_FUZZ_CXX} ${fuzz_flags} ${sources} -o ${binary}
      DEPENDS ${sources} ${import_headers}
      COMMENT "Building fuzz target ${target} with clang"
      VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${binary})

    # New inputs go to a scratch corpus in the build tree; the seeds stay untouched.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/fuzz/${target}.run)
    add_test(NAME ${target}
      COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/corpus\" && exec \"$2\" -max_total_time=5 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=\"$1/\" \"$1/corpus\" \"$3\""
              sh ${work} ${binary} ${fuzz_dir}/corpus/${name})
    set_tests_properties(${target} PROPERTIES TIMEOUT 120 LABELS fuzz)
  endforeach()
endif()
