# morvik_qt_gtest(NAME SOURCES ... LIBS ...): a GoogleTest program that needs a
# QApplication. It runs on the offscreen platform, and leak reports are off because
# Qt and fontconfig keep caches until the process ends.
function(morvik_qt_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/qt_gtest_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest Qt6::Widgets Qt6::Test)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
endfunction()
