# Shared build settings and helpers for every target of the project.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(fv_options INTERFACE)
target_compile_options(fv_options INTERFACE
  -Wall -Wextra -Wpedantic -ffp-contract=off
  $<$<BOOL:${FV_WERROR}>:-Werror>)
if(FV_SANITIZE)
  target_compile_options(fv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(fv_options INTERFACE -fsanitize=address,undefined)
endif()
if(FV_TSAN)
  target_compile_options(fv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(fv_options INTERFACE -fsanitize=thread)
endif()

# fv_library(<target> <alias> SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# One library per module folder; headers are included as "Engine/Core/Log.h" etc.
function(fv_library target alias)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC fv_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE fv_options ${ARG_DEPS})
  endif()
  add_library(${alias} ALIAS ${target})
endfunction()

# fv_test(<name> SOURCES ... DEPS ... [LABELS unit|integration|gpu] [ENVIRONMENT VAR=value ...])
# One label per suite.
# A GoogleTest suite; cases are discovered when the tests run, not at build time.
function(fv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fv_options ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # The environment goes through `cmake -E env` as the test's launcher: a list in the discovered
  # tests' PROPERTIES would lose its separators.
  if(ARG_ENVIRONMENT)
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()

# fv_bench(<name> SOURCES ... DEPS ...)
function(fv_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fv_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_property(GLOBAL APPEND PROPERTY FV_BENCHMARKS ${name})
endfunction()

# fv_existing(<out> targets...): the targets among those given that are defined so far, so a
# module can name the modules it uses before every one of them exists.
function(fv_existing out)
  set(found)
  foreach(t IN LISTS ARGN)
    if(TARGET ${t})
      list(APPEND found ${t})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# fv_module(<target> <alias> DEPS ...): a library of every .cpp below the calling folder.
function(fv_module target alias)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  fv_existing(deps ${ARG_DEPS})
  fv_existing(private_deps ${ARG_PRIVATE_DEPS})
  fv_library(${target} ${alias} SOURCES ${sources} DEPS ${deps} PRIVATE_DEPS ${private_deps})
endfunction()
