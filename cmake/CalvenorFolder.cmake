# calvenor_folder_library(<folder> DEPENDS <libs...>)
# Builds every .cpp of a source folder into the static library calvenor_<folder>.
# New units are picked up by re-running CMake (CONFIGURE_DEPENDS), so adding a
# .h/.cpp pair never needs an edit here.
function(calvenor_folder_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    # A folder whose first unit has not landed yet links as its dependencies.
    add_library(calvenor_${folder} INTERFACE)
    target_include_directories(calvenor_${folder} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(calvenor_${folder} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(calvenor_${folder} STATIC ${sources} ${headers})
  target_include_directories(calvenor_${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(calvenor_${folder} PUBLIC ${ARG_DEPENDS})
  if(CALVENOR_UNITY_LIBS)
    calvenor_unity_library(calvenor_${folder} ${sources})
  endif()
endfunction()

# calvenor_unity_library(<target> <sources...>)
# Compiles a library's units a few at a time as one unit (a unity build):
# a unit's own code is a small part of what the compiler reads and makes
# (the standard headers, and the inline code of their templates at -O2), so
# eight units compile in about the time of three. The cold build of the CI
# does it (scripts/build.sh); day-to-day builds compile each unit alone, so
# that an edit recompiles one file.
#
# Units of one folder share a namespace, and a name a unit keeps to itself
# (in its anonymous namespace) would meet the same name of another unit of
# its batch: a second definition, or worse, an overload that wins a call
# silently. So a unit is compiled alone when a name it defines at the top
# level (a function, a constant, a type) is defined at the top level of
# another unit of the folder too, or when it opens a namespace anywhere
# (`using namespace`, in a routine too: the headers the other units of a
# batch bring in can give that namespace a name the routine calls, and the
# call then becomes ambiguous or goes elsewhere). The scan is coarse, and
# errs towards compiling a unit alone.
function(calvenor_unity_library target)
  set(units)
  foreach(src IN LISTS ARGN)
    file(STRINGS ${src} lines REGEX "^([A-Za-z_]|[ \t]+using namespace)")
    set(names)
    foreach(line IN LISTS lines)
      if(line MATCHES "^(namespace|template|typedef|extern|return|static_assert)[^A-Za-z0-9_]")
        continue()
      elseif(line MATCHES "^[ \t]*using namespace")
        list(APPEND names "<using namespace>")
      elseif(line MATCHES "^(struct|class|enum|union) (class )?([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND names ${CMAKE_MATCH_3})
      elseif(line MATCHES "^[^(=]*[^A-Za-z0-9_:]([A-Za-z_][A-Za-z0-9_]*) *[(]")
        list(APPEND names ${CMAKE_MATCH_1})
      elseif(line MATCHES "^[^(=]* ([A-Za-z_][A-Za-z0-9_]*) *[=[{]")
        list(APPEND names ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(REMOVE_DUPLICATES names)
    set(names_${src} ${names})
    foreach(name IN LISTS names)
      string(MAKE_C_IDENTIFIER "${name}" key)
      math(EXPR defined_${key} "${defined_${key}} + 1")
    endforeach()
  endforeach()
  foreach(src IN LISTS ARGN)
    foreach(name IN LISTS names_${src})
      string(MAKE_C_IDENTIFIER "${name}" key)
      if(name STREQUAL "<using namespace>" OR defined_${key} GREATER 1)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        break()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CALVENOR_UNITY_BATCH})
  # A unit read into a batch counts as a header to the compiler, which then
  # warns of a class of its own that holds a type of its anonymous
  # namespace; in a unit of its own that is sound.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()

# calvenor_folder_tests(<folder> DEPENDS <libs...>)
# One GoogleTest executable per source folder, one ctest test per suite of it
# (calvenor_suite_tests).
# Test code is compiled with -Og (set in tests/CMakeLists.txt): the code under
# test keeps the program's optimisation, and the many small test bodies
# compile about twice as fast as at -O2.
function(calvenor_folder_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources} ${PROJECT_SOURCE_DIR}/tests/testmain.cpp)
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPENDS} calvenor_testsupport GTest::gtest)
  calvenor_unity_tests(test_${folder})
  target_compile_definitions(test_${folder} PRIVATE
    CALVENOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    CALVENOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_dependencies(test_${folder} calvenor_resources)
  math(EXPR timeout "900 * ${CALVENOR_TEST_TIMEOUT_SCALE}")
  calvenor_suite_tests(test_${folder} ${folder} TIMEOUT ${timeout} SPLIT)
endfunction()

# calvenor_suite_tests(<target> <prefix> TIMEOUT <seconds> [LABEL <label>] [SPLIT])
# Registers one ctest test per GoogleTest suite of <target>, named
# <prefix>.<Suite>, listed by the executable when ctest starts
# (cmake/CalvenorSuiteTests.cmake). SPLIT gives a parameterized suite one
# test per parameter, <prefix>.<Suite>/<Param>; those on a network drive
# carry the label "network" (`ctest -L network` runs them alone).
function(calvenor_suite_tests target prefix)
  cmake_parse_arguments(ARG "SPLIT" "TIMEOUT;LABEL" "" ${ARGN})
  set(split OFF)
  if(ARG_SPLIT)
    set(split ON)
  endif()
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${script} CONTENT "set(SUITE_EXE \"$<TARGET_FILE:${target}>\")
set(SUITE_PREFIX \"${prefix}\")
set(SUITE_TIMEOUT ${ARG_TIMEOUT})
set(SUITE_LABEL \"${ARG_LABEL}\")
set(SUITE_SPLIT ${split})
include(\"${PROJECT_SOURCE_DIR}/cmake/CalvenorSuiteTests.cmake\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# calvenor_unity_tests(<target>)
# A test executable's sources compiled a few at a time as one unit (a unity
# build): the headers every test file reads, GoogleTest's above all, are
# then parsed once per batch instead of once per file, and the tests compile
# about three times faster. Test files therefore keep their file-local names
# apart (DEVELOPERS.md, "Building and testing"). -DCALVENOR_UNITY_TESTS=OFF
# compiles each file on its own.
function(calvenor_unity_tests target)
  if(CALVENOR_UNITY_TESTS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${CALVENOR_UNITY_BATCH})
  endif()
endfunction()
