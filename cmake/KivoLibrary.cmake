# One static library per layout folder. Sources are picked up from the folder
# and its area subfolders, so adding a class means adding its two files and
# nothing else.
set(KIVO_WARNINGS -Wall -Wextra)

# Libraries and test binaries compile their files in batches: alone, a file
# spends most of its time on the same headers and template code as its
# neighbours (test files above all, on the test framework's).
option(KIVO_UNITY "Compile the libraries' and tests' files in batches" ON)
set(KIVO_UNITY_LIBRARY_BATCH 12 CACHE STRING "Library files compiled together")
set(KIVO_UNITY_TEST_BATCH 16 CACHE STRING "Test files compiled together")

# Sources of hot loops that the bench pairs hold to a cost compile alone,
# out of the batches: what GCC makes of them then follows the file and its
# headers, not whichever neighbours a new file moves into its batch (the
# unit's inlining limits, its register pressure and the copy of an inline
# template it emits all follow the batch). Called from the library's folder.
function(kivo_compile_alone)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(kivo_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(NOT sources)
    # a layer whose classes are all header-only (so far)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${KIVO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(KIVO_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KIVO_UNITY_LIBRARY_BATCH})
  endif()
endfunction()

# A test folder mirrors a library folder: every *.cpp in it and its area
# subfolders goes into one test binary, and each test runs in its own process.
# A binary marked SUITE_PROCESSES, whose tests do not depend on running alone,
# runs each suite in one process instead: under the sanitizers a process start
# costs far more than most tests. Suites listed after ISOLATED (tests of
# process-wide first-time set-up) keep one process per test. The tests of the
# suites listed after THREADS, which run work on more than one thread, carry
# the label "threads", so the ThreadSanitizer build runs them with
# `ctest -L threads`; the build folder's thread-tests.txt names the binaries
# that hold such suites, the ones that build builds.
# Test code is compiled without optimisation: its large test bodies halve the
# sanitizer build's compile time that way, and the engine code under test keeps
# the build's own level.
function(kivo_test name)
  cmake_parse_arguments(ARG "SUITE_PROCESSES" "" "DEPS;ISOLATED;THREADS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # a test that starts a thread fails unless its suite is listed after
  # THREADS (tests/ThreadLabelWatch.cpp): the list goes into the program
  string(REPLACE ";" "|" thread_suites "${ARG_THREADS}")
  set(thread_list ${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_suites.cpp)
  file(CONFIGURE OUTPUT ${thread_list}
    CONTENT "extern const char* const kKivoThreadSuites;\nconst char* const kKivoThreadSuites = \"${thread_suites}\";\n")
  if(KIVO_TSAN AND ARG_THREADS)
    # The ThreadSanitizer build runs only the THREADS suites: it builds the
    # files that hold them and the files that hold no test (shared fixtures).
    # The others go into a target nothing builds, whose compile commands
    # scripts/compile-alone.py runs on their own without output.
    string(REPLACE ";" "|" suites_re "${ARG_THREADS}")
    set(built_sources)
    set(alone_sources)
    foreach(source IN LISTS sources)
      file(READ ${source} text)
      if(NOT text MATCHES "(TEST|TEST_F|TEST_P)\\(")
        list(APPEND built_sources ${source})
      elseif(text MATCHES "(TEST|TEST_F)\\([ \t\n]*(${suites_re})[ \t\n]*,")
        list(APPEND built_sources ${source})
      else()
        list(APPEND alone_sources ${source})
      endif()
    endforeach()
    set(sources ${built_sources})
    if(alone_sources)
      add_library(${name}-alone OBJECT EXCLUDE_FROM_ALL ${alone_sources})
      target_link_libraries(${name}-alone PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
      # what the folder's CMakeLists adds to the test binary later counts too
      target_include_directories(${name}-alone PRIVATE $<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>)
      target_compile_definitions(${name}-alone PRIVATE $<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>)
      target_compile_options(${name}-alone PRIVATE $<TARGET_PROPERTY:${name},COMPILE_OPTIONS>)
    endif()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/ThreadLabelWatch.cpp ${thread_list})
  # the watch's pthread_create must be the one libraries call too
  target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=pthread_create)
  target_link_libraries(${name} PRIVATE ${CMAKE_DL_LIBS})
  if(ARG_THREADS)
    set_property(GLOBAL APPEND PROPERTY KIVO_THREAD_TESTS ${name})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE ${KIVO_WARNINGS} -O0)
  if(KIVO_UNITY)
    # a fixture in an anonymous namespace is as local in a batch as in its own
    # file; the warning only exempts the batch's main file
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${KIVO_UNITY_TEST_BATCH})
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A position-dependent binary needs no start-up relocation: the sanitizer
  # builds' largest test binaries carry over two million, half of what every
  # test process spent before its first test ran.
  target_link_options(${name} PRIVATE -no-pie)
  if(ARG_SUITE_PROCESSES)
    set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
    string(REPLACE ";" "|" isolated "${ARG_ISOLATED}")
    string(REPLACE ";" "|" threads "${ARG_THREADS}")
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${name}> -D OUT=${suites} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
        -D ISOLATED=${isolated} -D THREADS=${threads}
        -P ${PROJECT_SOURCE_DIR}/cmake/KivoSuiteTests.cmake
      BYPRODUCTS ${suites} VERBATIM)
    set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake)
    file(WRITE ${include} "if(EXISTS [=[${suites}]=])\n  include([=[${suites}]=])\nelse()\n  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
    return()
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  if(ARG_THREADS)
    # read after the discovered tests, whose names are known only once built
    string(REPLACE ";" "|" threads "${ARG_THREADS}")
    set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${labels} "foreach(test IN LISTS [=[${name}_TESTS]=])\n"
      "  if(test MATCHES [=[^(${threads})\\.]=])\n"
      "    set_tests_properties(\"\${test}\" PROPERTIES LABELS threads)\n"
      "  endif()\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
  endif()
endfunction()
