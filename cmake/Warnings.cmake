# SPDX-License-Identifier: GPL-3.0-or-later
# Warning and sanitizer flags, applied per target so third-party code is left alone.
function(ostrel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wshadow=local)
  else()
    target_compile_options(${target} PRIVATE -Wshadow-uncaptured-local)  # clang's name for it
  endif()
  if(OSTREL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(OSTREL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC's sanitizer instrumentation makes -Wmaybe-uninitialized report false positives inside
    # the standard library (std::regex, std::function), which -Werror would turn into failures.
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

set(OSTREL_SANITIZE_TIME_FACTOR 3 CACHE STRING "How many times its limit a test may run under the sanitizers")
if(OSTREL_SANITIZE)
  # -O1 with line tables only, after the build type's -O2 -g: ASan's advised level, and GCC
  # compiles the instrumented code in about 60 % of the time (the build is what CI waits for).
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  # Programs linked at a fixed address: a position-independent one spends a third of a short test's
  # start relocating the instrumentation's half a million pointers.
  add_link_options(-fsanitize=address,undefined -no-pie)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's runtime as a shared library, as GCC's: a program that a test starts on a shifted clock
    # preloads libfaketime, which hangs beside a runtime built into the program.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
                    OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(asan_runtime_dir "${asan_runtime}" DIRECTORY)
    add_link_options(-shared-libasan -Wl,-rpath,${asan_runtime_dir})
  endif()
endif()

# ostrel_library(<name> SOURCES <files...> [LINKS <libs...>] [PUBLIC_LINKS <libs...>] [QT])
# A static library whose headers are included as "<folder>/<Header>.h" (for example
# "tablestore/TBDBF.h"). Each library exposes only its own folder, through a link in a staging
# include tree, so including a header of a library that is not linked fails to build.
function(ostrel_library name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LINKS;PUBLIC_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(stage ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${stage}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${stage})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} PUBLIC ${ARG_PUBLIC_LINKS})
  if(ARG_QT)
    # moc reads libstdc++'s <chrono> wrongly when a header includes it before any Qt header;
    # reading qglobal.h first gives it the library's configuration macros.
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTOMOC_MOC_OPTIONS "--include;QtCore/qglobal.h")
  endif()
  ostrel_target_defaults(${name})
endfunction()
