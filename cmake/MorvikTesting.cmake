# Every test runs with leak detection on, so a leak of ours fails it; tools a
# test starts (jettool, dbtool) inherit the same environment and fail it too.
# What a system library keeps until the process ends would be listed, narrowly,
# in lsan.supp beside this file.
set(MORVIK_LEAK_DETECTION "ASAN_OPTIONS=detect_leaks=1")
set(MORVIK_TEST_ENVIRONMENT
  "${MORVIK_LEAK_DETECTION}"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

# morvik_test_environment(TEST... [EXTRA NAME=VALUE...]): the settings above,
# and the EXTRA entries, for tests made with add_test.
function(morvik_test_environment)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES
    ENVIRONMENT "${MORVIK_TEST_ENVIRONMENT};${ARG_EXTRA}")
endfunction()

# morvik_discover_tests(NAME [EXTRA NAME=VALUE...] [gtest_discover_tests options]):
# the GoogleTest cases of program NAME as tests, under the settings above and
# the EXTRA entries. gtest_discover_tests keeps only the first entry of a list
# given in PROPERTIES, so that carries leak detection alone, and a script ctest
# reads once it has listed the tests (in NAME_TESTS) sets the whole environment.
# NAME_TESTS leaves out names with brackets (parameterized cases named by their
# criteria): those run with leak detection but without the suppressions.
function(morvik_discover_tests name)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  gtest_discover_tests(${name} ${ARG_UNPARSED_ARGUMENTS}
    TEST_LIST ${name}_TESTS
    PROPERTIES ENVIRONMENT "${MORVIK_LEAK_DETECTION}")
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${script}"
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT\n"
    "    [==[${MORVIK_TEST_ENVIRONMENT};${ARG_EXTRA}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# morvik_qt_gtest(NAME SOURCES ... LIBS ...): a GoogleTest program that needs a
# QApplication. It runs on the offscreen platform.
function(morvik_qt_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/qt_gtest_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest Qt6::Widgets Qt6::Test)
  morvik_discover_tests(${name} DISCOVERY_MODE PRE_TEST EXTRA QT_QPA_PLATFORM=offscreen)
endfunction()
