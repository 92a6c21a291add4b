# SPDX-License-Identifier: GPL-3.0-or-later
# libFuzzer targets (OSTREL_FUZZ=ON, clang only). Everything in such a build is compiled with
# coverage for libFuzzer and with ASan + UBSan, so a finding in any library stops the run. Each
# target is also a CTest test with the label "fuzz" that runs it for OSTREL_FUZZ_SECONDS from its
# seed corpus; the seeds stay untouched, new inputs go to a corpus folder in the build tree.
set(OSTREL_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs under CTest")

if(OSTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "OSTREL_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz)
endif()

# ostrel_fuzz_target(<name> SOURCES <files...> LIBS <libs...> CORPUS <seed folder> [TIME_FACTOR <n>])
# Builds the executable fuzz_<name> (part of the target "fuzz") and the test fuzz.<name>. A crash,
# a sanitizer report, a leak or an input that runs longer than 10 s fails the test; the input is
# kept as build-dir/fuzz-findings/<name>-crash-<hash> for replay (run the executable on it).
# TIME_FACTOR runs a target that reads the logs' own text n times OSTREL_FUZZ_SECONDS.
function(ostrel_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS;TIME_FACTOR" "SOURCES;LIBS" ${ARGN})
  if(NOT OSTREL_FUZZ)
    return()
  endif()
  if(NOT ARG_CORPUS OR NOT IS_DIRECTORY ${ARG_CORPUS})
    message(FATAL_ERROR "ostrel_fuzz_target(${name}): CORPUS must name a folder of seed inputs")
  endif()
  set(exe fuzz_${name})
  add_executable(${exe} ${ARG_SOURCES})
  target_link_libraries(${exe} PRIVATE ${ARG_LIBS})
  # The static sanitizer runtime, whatever the tree links its programs with: libFuzzer beside
  # clang's shared ASan runtime refuses to start ("ASan runtime does not come first").
  target_link_options(${exe} PRIVATE -fsanitize=fuzzer -static-libsan)
  ostrel_target_defaults(${exe})
  add_dependencies(fuzz ${exe})

  set(seconds ${OSTREL_FUZZ_SECONDS})
  if(ARG_TIME_FACTOR)
    math(EXPR seconds "${OSTREL_FUZZ_SECONDS} * ${ARG_TIME_FACTOR}")
  endif()
  set(work ${PROJECT_BINARY_DIR}/fuzz-corpus/${name})
  set(findings ${PROJECT_BINARY_DIR}/fuzz-findings)
  file(MAKE_DIRECTORY ${work} ${findings})
  add_test(NAME fuzz.${name}
    COMMAND ${exe} -max_total_time=${seconds} -timeout=10 -rss_limit_mb=2048
            -print_final_stats=1 -artifact_prefix=${findings}/${name}- ${work} ${ARG_CORPUS})
  # The run time plus room for loading the corpus and for one slow input (-timeout) at its end;
  # a fixed limit would cut a long run short and call it a finding.
  math(EXPR limit "${seconds} + 120")
  set_tests_properties(fuzz.${name} PROPERTIES
    LABELS fuzz
    TIMEOUT ${limit}
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
