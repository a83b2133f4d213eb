# Read by ctest, not by CMake: registers one ctest test per GoogleTest suite
# of a test executable, listed by the executable itself when ctest starts
# (so a new suite or case needs no edit and no re-run of CMake).
#
# Each folder's generated test_<folder>_suites.cmake sets these and includes
# this file:
#   SUITE_EXE      the test executable
#   SUITE_PREFIX   the ctest names' prefix (the folder): <prefix>.<Suite>
#   SUITE_TIMEOUT  seconds a ctest test may take
#   SUITE_LABEL    a label for every test of the executable, or empty
#   SUITE_SPLIT    ON: a parameterized suite gives one test per parameter,
#                  <prefix>.<Suite>/<Param>, so that the cases on a network
#                  drive (parameter "NetworkDrive", tests/support/netdrive.h)
#                  run apart and carry the label "network"
#
# A suite per process instead of a case per process: starting a test process
# (the dynamic loader, Qt's libraries) costs more than most cases take.
if(EXISTS "${SUITE_EXE}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${SUITE_EXE}" --gtest_list_tests
    OUTPUT_VARIABLE suite_listed RESULT_VARIABLE suite_listed_rc)
else()
  set(suite_listed_rc "missing")
endif()

if(NOT suite_listed_rc EQUAL 0)
  # Fails loudly: the executable is not built or could not list its cases.
  add_test("${SUITE_PREFIX}.list" "${SUITE_EXE}" --gtest_list_tests)
  if(SUITE_LABEL)
    set_tests_properties("${SUITE_PREFIX}.list" PROPERTIES LABELS "${SUITE_LABEL}")
  endif()
  return()
endif()

# The listing: a suite's line ("Suite." or "Prefix/Suite.", perhaps followed
# by "  # TypeParam = ...") and then its cases, indented ("  Case" or
# "  Case/Param  # GetParam() = ...").
string(REPLACE ";" "\\;" suite_listed "${suite_listed}")
string(REPLACE "\n" ";" suite_lines "${suite_listed}")
set(suite_names "")
set(suite_current "")
foreach(line IN LISTS suite_lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.")
    set(suite_current "${CMAKE_MATCH_1}")
    list(APPEND suite_names "${suite_current}")
    set("suite_params_${suite_current}" "")
    set("suite_plain_${suite_current}" OFF)
  elseif(suite_current AND line MATCHES "^  ([A-Za-z0-9_]+)(/([A-Za-z0-9_]+))?")
    if(SUITE_SPLIT AND CMAKE_MATCH_2)
      list(APPEND "suite_params_${suite_current}" "${CMAKE_MATCH_3}")
    else()
      set("suite_plain_${suite_current}" ON)
    endif()
  endif()
endforeach()

function(calvenor_suite_test name filter)
  add_test("${name}" "${SUITE_EXE}" "--gtest_filter=${filter}")
  set(labels ${SUITE_LABEL})
  if(name MATCHES "/NetworkDrive")
    list(APPEND labels network)
  endif()
  set_tests_properties("${name}" PROPERTIES TIMEOUT ${SUITE_TIMEOUT}
    ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  if(labels)
    set_tests_properties("${name}" PROPERTIES LABELS "${labels}")
  endif()
endfunction()

foreach(suite IN LISTS suite_names)
  set(params ${suite_params_${suite}})
  if(suite_plain_${suite} OR NOT params)
    # A suite of plain cases (or one that mixes them with parameterized
    # ones, which gtest never lists under one suite name) runs whole.
    calvenor_suite_test("${SUITE_PREFIX}.${suite}" "${suite}.*")
  else()
    list(REMOVE_DUPLICATES params)
    foreach(param IN LISTS params)
      calvenor_suite_test("${SUITE_PREFIX}.${suite}/${param}" "${suite}.*/${param}")
    endforeach()
  endif()
endforeach()
