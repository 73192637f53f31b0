# kelb_library(NAME DEPS dep...): one library per folder, built from the
# folder's *.cpp files; the folder's *_test.cpp files make NAME_test, a
# GoogleTest binary registered with CTest (when KELB_TESTS is on).
function(kelb_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  cmake_language(DEFER CALL kelb_label_tests)
  file(GLOB all_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(lib_sources "")
  set(test_sources "")
  foreach(src IN LISTS all_sources)
    if(src MATCHES "_test\\.cpp$")
      list(APPEND test_sources ${src})
    elseif(NOT src MATCHES "_main\\.cpp$")
      list(APPEND lib_sources ${src})
    endif()
  endforeach()
  if(NOT lib_sources)
    # A folder whose code has not been written yet still gives a library.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(lib_sources ${empty})
  endif()
  add_library(${name} STATIC ${lib_sources})
  target_include_directories(${name} PUBLIC ${KELB_ROOT})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(test_sources AND KELB_TESTS)
    add_executable(${name}_test ${test_sources})
    # Above the platform, tests get a main that fails a test on an
    # unexpected fatal store error (tests/support/test_main.cpp).
    if(name STREQUAL "platform")
      set(test_main GTest::gtest_main)
    else()
      set(test_main kelb_test_main)
    endif()
    target_link_libraries(${name}_test PRIVATE ${name} ${ARG_TEST_DEPS} GTest::gtest GTest::gmock ${test_main})
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 120
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests PROPERTIES LABELS unit)
  endif()
endfunction()

# Labels the tests registered with add_test in the calling folder: "e2e_*"
# (the real programs in tmux) as e2e, the rest as unit, so that
# `ctest -L unit` and `ctest -L e2e` run the two kinds. GoogleTest cases get
# theirs where they are discovered. kelb_library defers a call of this to the
# end of its folder; folders without a library call it themselves, last.
function(kelb_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    if(test MATCHES "^e2e_")
      set_tests_properties(${test} PROPERTIES LABELS e2e)
    else()
      set_tests_properties(${test} PROPERTIES LABELS unit)
    endif()
  endforeach()
endfunction()
