include(GoogleTest)

# Label for tests that cannot run under the sanitizers (an address-space
# limit, an LD_PRELOAD shim); the sanitizer build leaves them out.
set(BLOCK_NOSAN_LABEL no-sanitizer)

# block_gtest(target SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s] [RUN_SERIAL]
#             [RESOURCE_LOCK name] [DEFINITIONS ...])
# Builds a GoogleTest program and registers each of its tests with CTest
# (TIMEOUT 60 unless given).
function(block_gtest target)
  cmake_parse_arguments(arg "RUN_SERIAL" "TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;LABELS;DEFINITIONS" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBS} GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  block_warnings(${target})
  set(props TIMEOUT ${arg_TIMEOUT})
  if(arg_LABELS)
    # gtest_discover_tests passes its properties on unquoted, which splits a
    # list of labels; set them from a file that CTest reads after discovery.
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
    file(WRITE ${label_file}
         "if(${target}_TESTS)\n  set_tests_properties(\${${target}_TESTS} PROPERTIES LABELS \"${arg_LABELS}\")\nendif()\n")
  endif()
  if(arg_RUN_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(arg_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK ${arg_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_LIST ${target}_TESTS PROPERTIES ${props})
  if(arg_LABELS)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()
