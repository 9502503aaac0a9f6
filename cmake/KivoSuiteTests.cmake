# Run in script mode after a test binary is built: lists its tests and writes
# a CTest file with one test per suite, so the tests of a suite share one
# process (and one sanitizer start-up) instead of paying for one each.
# Arguments: EXE, OUT, WORKDIR.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 60)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
set(seen "")
foreach(line IN LISTS lines)
  # suite lines start in the first column and end with a dot; typed and
  # parameterised suites carry a comment after it
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST seen)
      list(APPEND seen "${suite}")
      string(APPEND content "add_test([=[${suite}.*]=] [=[${EXE}]=] [=[--gtest_filter=${suite}.*]=])\n")
      string(APPEND content "set_tests_properties([=[${suite}.*]=] PROPERTIES WORKING_DIRECTORY [=[${WORKDIR}]=])\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${content}")
