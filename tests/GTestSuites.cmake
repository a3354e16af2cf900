# zorv_gtest_suites(<target> LABELS <label>... TIMEOUT <seconds> [COST <cost>])
#
# One CTest test per GoogleTest suite of a test program, named after the suite
# and run as `<program> --gtest_filter=<Suite>.*`. Starting one of our test
# programs costs about a second of machine time (the big global tables, the
# relocations, the leak checker's scan at exit), so a process per TEST cost
# more than most tests themselves; a process per suite pays it once for
# the suite's tests. --output-on-failure still shows GoogleTest's own lines,
# which name the failing TEST.
#
# The suites are listed when CTest starts (`--gtest_list_tests`), as
# gtest_discover_tests' PRE_TEST mode does, and listed again only when the
# program is newer than the list: a new test file needs nothing but a
# rebuild.
#
# COST tells CTest to start the program's suites before cheaper ones: on a
# fresh tree it knows no times yet, and the longest suites started last left
# all cores but one idle at the end of the run.
#
# The same file is read in CTest's script mode, where it brings the function
# that writes the list (zorv_write_gtest_suites).

set(ZORV_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(zorv_gtest_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT;COST" "LABELS" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  set(program "$<TARGET_FILE:${target}>")
  file(GENERATE OUTPUT ${include_file} CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${list_file}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${program}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN [==[${ZORV_GTEST_SUITES_SCRIPT}]==] OR
     NOT [==[${list_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    include([==[${ZORV_GTEST_SUITES_SCRIPT}]==])
    zorv_write_gtest_suites([==[${program}]==] [==[${list_file}]==]
                            [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${ARG_LABELS}]==] ${ARG_TIMEOUT} ${ARG_COST})
  endif()
  include([==[${list_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Lists the program's suites and writes one add_test per suite to list_file.
function(zorv_write_gtest_suites program list_file working_dir labels timeout cost)
  execute_process(COMMAND ${program} --gtest_list_tests
    WORKING_DIRECTORY ${working_dir}
    TIMEOUT 120
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${program} failed (${result}):\n${output}${errors}")
  endif()
  # A suite is a line that does not start with a space: "Suite." or, for a
  # typed suite, "Suite/0.  # TypeParam = int".
  string(REPLACE ";" "\\;" output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  # All the suite's tests skipped and none failed: GoogleTest's summary ends
  # with the list of the skipped ones.
  set(all_skipped "\\[  PASSED  \\] 0 tests\\.\n\\[  SKIPPED \\] [^\n]*\n(\\[  SKIPPED \\] [^\n]*\n)*$")
  set(script "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[A-Za-z_]" AND NOT line MATCHES "^Running main")
      string(REGEX REPLACE "\\.( *#.*)?$" "" suite "${line}")
      string(APPEND script
        "add_test([==[${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES LABELS [==[${labels}]==] TIMEOUT ${timeout} COST ${cost}\n"
        "  WORKING_DIRECTORY [==[${working_dir}]==] SKIP_REGULAR_EXPRESSION [==[${all_skipped}]==])\n")
      if(suite MATCHES "^DISABLED_")
        string(APPEND script "set_tests_properties([==[${suite}]==] PROPERTIES DISABLED TRUE)\n")
      endif()
    endif()
  endforeach()
  file(WRITE ${list_file} "${script}")
endfunction()
