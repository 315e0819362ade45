# The short fuzzing run of CI: include(fuzz/ctest.cmake) from a CMakeLists that has
# enable_testing(). It builds its own clang tree, so it is skipped where clang is missing.
find_program(LALUR_CLANGXX clang++)
if(LALUR_CLANGXX)
  add_test(NAME fuzz_short COMMAND ${CMAKE_SOURCE_DIR}/scripts/fuzz 10)
  set_tests_properties(fuzz_short PROPERTIES TIMEOUT 1200
    ENVIRONMENT "LALUR_FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz")
endif()
