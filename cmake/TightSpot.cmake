# One static library per source folder. Sources are globbed so that adding a
# file to a folder needs no edit here.
set(TS_WARNINGS -Wall -Wextra -Wpedantic -Werror)

function(ts_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  file(GLOB _hdrs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.hpp")
  if(NOT _srcs)
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    if(ARGN)
      target_link_libraries(${name} INTERFACE ${ARGN})
    endif()
    return()
  endif()
  add_library(${name} STATIC ${_srcs} ${_hdrs})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${TS_WARNINGS})
  target_compile_definitions(${name} PUBLIC TS_CONTENT_DIR="${TS_CONTENT_DIR}")
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
endfunction()

# One test executable per test folder, registered test by test with CTest.
# A folder without test sources yet adds nothing.
function(ts_test name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_compile_options(${name} PRIVATE ${TS_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARGN} ts_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "TS_CONTENT_DIR=${TS_CONTENT_DIR}")
endfunction()

function(ts_bench name)
  add_executable(${name} ${ARGN})
  target_compile_options(${name} PRIVATE ${TS_WARNINGS})
endfunction()
