# One static library per source folder. Every folder links only the folder directly below it in
# the layer order, so a layer sees everything beneath it and nothing above it.
#   toolkit <- engine <- data <- world <- battlescape <- abilities <- missions <- effects
#           <- interface <- game
# The layers from the bottom up: src/CMakeLists.txt adds their folders in this order, and the
# layering test (tests/check_layers.cmake) reads the same list, so a new layer is named here once.
set(VANGUARD_LAYERS toolkit engine data world battlescape abilities missions effects interface game)

# Sources are picked up by folder, so adding a file needs no edit here; SUBDIRS names further
# source folders of the layer.
function(vanguard_layer name)
  cmake_parse_arguments(L "" "" "DEPS;PRIVATE_DEPS;EXCLUDE;SUBDIRS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS L_SUBDIRS)
    file(GLOB dir_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND srcs ${dir_srcs})
  endforeach()
  foreach(ex IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  else()
    # Nothing built here yet: the layer still exists so the layers above can link it.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${L_DEPS} ${L_PRIVATE_DEPS})
  endif()
endfunction()

# One GoogleTest binary per layer, every test labelled with its layer. ABILITY_HOOKS: the layer
# lies above the abilities, and its main installs their entries of the battle hooks first, as the
# game does at start-up.
function(vanguard_layer_tests layer)
  cmake_parse_arguments(T "ABILITY_HOOKS" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(T_ABILITY_HOOKS)
    add_executable(${layer}_tests ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/ability_hooks_main.cpp)
    target_link_libraries(${layer}_tests PRIVATE ${layer} ${T_DEPS} GTest::gtest GTest::gmock)
  else()
    add_executable(${layer}_tests ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/golden_main.cpp)
    target_link_libraries(${layer}_tests PRIVATE ${layer} ${T_DEPS} GTest::gtest GTest::gmock)
  endif()
  target_include_directories(${layer}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${layer}_tests PRIVATE
    VANGUARD_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANGUARD_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # Test code runs once a test run: in an optimised build it is compiled at -O1, which takes
  # about a quarter less time than -O2; the layers under test keep the build's optimisation.
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${layer}_tests PRIVATE -O1)
  endif()
  # With clang, GoogleTest's headers and the standard library's are parsed once per test binary
  # instead of once per test file (about a third of a test file's compile time). GCC 12 loses the
  # system-header status of precompiled headers and then warns inside them, so it parses them.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${layer}_tests PRIVATE
      <gtest/gtest.h> <gmock/gmock.h> <algorithm> <filesystem> <fstream> <functional> <map> <memory>
      <set> <sstream> <string> <vector>)
  endif()
  # A few processes per layer rather than one per test: process start-up under the sanitizers
  # costs far more than most tests, and CI has two cores. GoogleTest's sharding splits the
  # cases; `ctest -L <layer>` still runs exactly one layer.
  set(shards 2)
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${layer}_tests_${i} COMMAND ${layer}_tests --gtest_brief=1)
    set_tests_properties(${layer}_tests_${i} PROPERTIES
      LABELS ${layer}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
  endforeach()
endfunction()
