# lumograph_add_tests(NAME <name> SOURCES <files...> LIBRARIES <targets...> [LABELS <labels...>])
# One GoogleTest executable per folder of tests, its cases registered with CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# Every test ends within its time limit, so that a hang fails with its output instead of
# running until CI gives up: a few minutes, more for the slow tests labelled "long".
set(LUMOGRAPH_TEST_TIMEOUT 300)
set(LUMOGRAPH_LONG_TEST_TIMEOUT 1800)
function(lumograph_test_timeout labels out)
  if("long" IN_LIST labels)
    set(${out} ${LUMOGRAPH_LONG_TEST_TIMEOUT} PARENT_SCOPE)
  else()
    set(${out} ${LUMOGRAPH_TEST_TIMEOUT} PARENT_SCOPE)
  endif()
endfunction()

# Under the sanitizers every test program carries its default options and the leak
# suppressions of tests/lsan.supp, compiled in.
if(LUMOGRAPH_SANITIZE)
  file(STRINGS ${PROJECT_SOURCE_DIR}/tests/lsan.supp lsan_lines REGEX "^leak:")
  set(LSAN_SUPPRESSIONS "")
  foreach(line IN LISTS lsan_lines)
    string(APPEND LSAN_SUPPRESSIONS "\"${line}\\n\"\n    ")
  endforeach()
  if(LSAN_SUPPRESSIONS STREQUAL "")
    set(LSAN_SUPPRESSIONS "\"\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/tests/sanitizer_defaults.cpp.in
                 ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/tests/lsan.supp)
endif()

function(lumograph_add_tests)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  if(LUMOGRAPH_SANITIZE)
    target_sources(${ARG_NAME} PRIVATE ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} GTest::gtest)
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${ARG_NAME} PRIVATE
    LUMOGRAPH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  lumograph_test_timeout("${labels}" timeout)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout})
endfunction()

# lumograph_add_qt_tests(NAME <name> SOURCES <files...> LIBRARIES <targets...>
#                        [LABELS <labels...>] [WIDGETS])
# A GoogleTest program whose main runs inside a QCoreApplication, or a QApplication on the
# offscreen platform with WIDGETS. Include "qt/qt_test_support.h" for waitUntil().
function(lumograph_add_qt_tests)
  cmake_parse_arguments(ARG "WIDGETS" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/qt/qt_test_main.cpp)
  set_target_properties(${ARG_NAME} PROPERTIES AUTOMOC ON)
  if(LUMOGRAPH_SANITIZE)
    target_sources(${ARG_NAME} PRIVATE ${PROJECT_BINARY_DIR}/sanitizer_defaults.cpp)
  endif()
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBRARIES} Qt6::Core Qt6::Test GTest::gtest)
  if(ARG_WIDGETS)
    target_link_libraries(${ARG_NAME} PRIVATE Qt6::Widgets)
    target_compile_definitions(${ARG_NAME} PRIVATE LUMOGRAPH_QT_WIDGETS)
  endif()
  target_include_directories(${ARG_NAME} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                                 ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${ARG_NAME} PRIVATE
    LUMOGRAPH_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  lumograph_test_timeout("${labels}" timeout)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
