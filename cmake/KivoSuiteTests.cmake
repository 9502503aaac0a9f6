# Run in script mode after a test binary is built: lists its tests and writes
# a CTest file with one test per suite, so the tests of a suite share one
# process (and one sanitizer start-up) instead of paying for one each.
# Arguments: EXE, OUT, WORKDIR, and ISOLATED: suites (separated by "|")
# whose tests depend on a fresh process, each of which keeps one of its own;
# THREADS: suites (separated by "|") whose tests get the label "threads".
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
string(REPLACE "|" ";" isolated "${ISOLATED}")
string(REPLACE "|" ";" threads "${THREADS}")
set(content "")
set(seen "")
set(suite "")
foreach(line IN LISTS lines)
  # suite lines start in the first column and end with a dot; typed and
  # parameterised suites carry a comment after it, as do their tests
  if(line MATCHES "^  ([^ ]+)" AND suite IN_LIST isolated)
    set(test "${suite}.${CMAKE_MATCH_1}")
    string(APPEND content "add_test([=[${test}]=] [=[${EXE}]=] [=[--gtest_filter=${test}]=])\n")
    string(APPEND content "set_tests_properties([=[${test}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=])\n")
    if(suite IN_LIST threads)
      string(APPEND content "set_tests_properties([=[${test}]=] PROPERTIES LABELS threads)\n")
    endif()
  elseif(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST seen AND NOT suite IN_LIST isolated)
      list(APPEND seen "${suite}")
      string(APPEND content "add_test([=[${suite}.*]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
      string(APPEND content "set_tests_properties([=[${suite}.*]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=])\n")
      if(suite IN_LIST threads)
        string(APPEND content "set_tests_properties([=[${suite}.*]=] PROPERTIES LABELS threads)\n")
      endif()
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
