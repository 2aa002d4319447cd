# libFuzzer targets for everything that reads outside input, each with a short CTest run over
# its seed corpus (label "fuzz"); bench/fuzz/run-fuzz-bench runs them for longer. They need
# clang: the project's compiler when it is clang, else a clang++ beside it. With g++ alone they
# are left out, and so they are in a sanitizer build of the whole project, which would only
# build them again with the same instrumentation.
set(HOSTKITE_FUZZ_ENABLED FALSE)
if(HOSTKITE_SANITIZE)
  return()
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(HOSTKITE_FUZZ_CXX ${CMAKE_CXX_COMPILER})
else()
  find_program(HOSTKITE_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
endif()

# The fuzzer runtime is packaged apart from the compiler; make sure it links (once per build
# tree: the answer is cached).
if(HOSTKITE_FUZZ_CXX AND NOT DEFINED CACHE{HOSTKITE_FUZZ_OK})
  set(fuzz_probe ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe.cpp)
  file(WRITE ${fuzz_probe}
    "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(
    COMMAND ${HOSTKITE_FUZZ_CXX} -std=c++20 -fsanitize=fuzzer,address ${fuzz_probe}
            -o ${CMAKE_CURRENT_BINARY_DIR}/fuzz_probe
    RESULT_VARIABLE fuzz_probe_result OUTPUT_QUIET ERROR_QUIET)
  if(fuzz_probe_result EQUAL 0)
    set(HOSTKITE_FUZZ_OK TRUE CACHE INTERNAL "clang++ links libFuzzer targets")
  else()
    set(HOSTKITE_FUZZ_OK FALSE CACHE INTERNAL "clang++ links libFuzzer targets")
  endif()
endif()
if(NOT HOSTKITE_FUZZ_CXX OR NOT HOSTKITE_FUZZ_OK)
  message(STATUS "Fuzz targets skipped: no clang++ with the libFuzzer runtime")
  return()
endif()
message(STATUS "Fuzz targets built with ${HOSTKITE_FUZZ_CXX}")
set(HOSTKITE_FUZZ_ENABLED TRUE)
set(HOSTKITE_FUZZ_BINARY_DIR ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
# Every target with its seed corpus, one a line, for bench/fuzz/run-fuzz-bench.
set(HOSTKITE_FUZZ_LIST ${HOSTKITE_FUZZ_BINARY_DIR}/targets.txt)
file(WRITE ${HOSTKITE_FUZZ_LIST} "")
file(GLOB HOSTKITE_FUZZ_HEADERS CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/hosts/*.h ${CMAKE_SOURCE_DIR}/src/import/*.h
  ${CMAKE_SOURCE_DIR}/src/verify/*.h ${CMAKE_SOURCE_DIR}/src/services/settings.h
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.h ${CMAKE_CURRENT_SOURCE_DIR}/import/fuzz/*.h)

# hostkite_add_fuzz_target(NAME target CORPUS dir SOURCES files... [QT components...]
#                          [LIBS libraries...])
# SOURCES are the fuzzer's own file first, then the program's files it tests (relative to
# src/). QT names the Qt modules to compile and link against (Core, Gui, Widgets); LIBS the
# system libraries those files need besides (xxhash).
function(hostkite_add_fuzz_target)
  cmake_parse_arguments(FUZZ "" "NAME;CORPUS" "SOURCES;QT;LIBS" ${ARGN})
  list(POP_FRONT FUZZ_SOURCES main)
  set(sources ${main})
  foreach(source ${FUZZ_SOURCES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/src/${source})
  endforeach()
  set(flags -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
      -Wall -Wextra -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_SOURCE_DIR}/tests)
  set(libraries -lresolv -pthread)
  foreach(library ${FUZZ_LIBS})
    list(APPEND libraries -l${library})
  endforeach()
  if(FUZZ_QT)
    # Qt's libraries are built position independent and say so in their headers.
    list(APPEND flags -fPIC)
    foreach(component ${FUZZ_QT})
      list(APPEND flags
        "-I$<JOIN:$<TARGET_PROPERTY:Qt6::${component},INTERFACE_INCLUDE_DIRECTORIES>,$<SEMICOLON>-I>"
        "-D$<JOIN:$<TARGET_PROPERTY:Qt6::${component},INTERFACE_COMPILE_DEFINITIONS>,$<SEMICOLON>-D>")
      list(APPEND libraries $<TARGET_FILE:Qt6::${component}>)
    endforeach()
  endif()
  set(binary ${HOSTKITE_FUZZ_BINARY_DIR}/${FUZZ_NAME})
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HOSTKITE_FUZZ_BINARY_DIR}
    COMMAND ${HOSTKITE_FUZZ_CXX} ${flags} ${sources} -o ${binary} ${libraries}
    DEPENDS ${sources} ${HOSTKITE_FUZZ_HEADERS}
    COMMENT "Building fuzz target ${FUZZ_NAME} with clang"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${FUZZ_NAME} ALL DEPENDS ${binary})
  file(APPEND ${HOSTKITE_FUZZ_LIST} "${FUZZ_NAME} ${FUZZ_CORPUS}\n")

  # New inputs go to a scratch corpus in the build tree; the seeds stay untouched.
  set(work ${HOSTKITE_FUZZ_BINARY_DIR}/${FUZZ_NAME}.run)
  add_test(NAME ${FUZZ_NAME}
    COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/corpus\" && exec \"$2\" -max_total_time=5 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=\"$1/\" \"$1/corpus\" \"$3\""
            sh ${work} ${binary} ${FUZZ_CORPUS})
  set_tests_properties(${FUZZ_NAME} PROPERTIES TIMEOUT 120 LABELS fuzz)
endfunction()

set(fuzz_dir ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
hostkite_add_fuzz_target(NAME hosts_fuzz_hostsfile CORPUS ${fuzz_dir}/corpus/hostsfile
  SOURCES ${fuzz_dir}/hostsfilefuzz.cpp hosts/hostsfile.cpp hosts/hosttable.cpp
          hosts/hostentry.cpp hosts/address.cpp hosts/filewrite.cpp hosts/result.cpp
          hosts/splitfields.cpp hosts/duplicatenames.cpp hosts/contenthash.cpp hosts/hostslock.cpp
          hosts/hostsjournal.cpp hosts/interruptedwrite.cpp
  LIBS xxhash)
hostkite_add_fuzz_target(NAME hosts_fuzz_datafile CORPUS ${fuzz_dir}/corpus/datafile
  SOURCES ${fuzz_dir}/datafilefuzz.cpp hosts/datafile.cpp hosts/lists.cpp hosts/filewrite.cpp
          hosts/result.cpp)
hostkite_add_fuzz_target(NAME hosts_fuzz_address CORPUS ${fuzz_dir}/corpus/address
  SOURCES ${fuzz_dir}/addressfuzz.cpp hosts/address.cpp)
hostkite_add_fuzz_target(NAME verify_fuzz_dnsanswer CORPUS ${fuzz_dir}/corpus/dnsanswer
  SOURCES ${fuzz_dir}/dnsanswerfuzz.cpp verify/dnsresolver.cpp hosts/filewrite.cpp
          hosts/result.cpp)
if(HOSTKITE_BUILD_GUI)
  # The profile's reading half; settings.cpp also holds helpers that place widgets, so it links
  # against Qt Widgets, but the fuzzer makes no application and no widget.
  hostkite_add_fuzz_target(NAME services_fuzz_settings CORPUS ${fuzz_dir}/corpus/settings
    SOURCES ${fuzz_dir}/settingsfuzz.cpp services/settings.cpp hosts/filewrite.cpp
            hosts/result.cpp
    QT Core Gui Widgets)
endif()
