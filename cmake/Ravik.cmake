# Helpers that turn source folders into targets. Sources are picked up by glob so that a new class is
# one new pair of files; folder names keep their spaces.

# ravik_library(<target> DIRS <folder>... [RECURSE] [LIBS <lib>...])
# A folder without sources yet gives an interface target, so dependents link either way.
function(ravik_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DIRS;LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    if(ARG_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    else()
      file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# ravik_test(<folder under tests/> LIBS <lib>...)
# One test program per folder; every TEST in it is registered with CTest on its own.
function(ravik_test dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
  if(NOT sources)
    return()
  endif()
  string(REGEX REPLACE "[/ ]" "" name "test_${dir}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ravik_test_support ${ARG_LIBS})
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${RAVIK_TEST_ENVIRONMENT}" TIMEOUT 300)
endfunction()

# ravik_benchmark(<source file under bench/> LIBS <lib>...)
function(ravik_benchmark file)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  get_filename_component(base "${file}" NAME_WE)
  add_executable(bench_${base} "${file}")
  target_link_libraries(bench_${base} PRIVATE benchmark::benchmark ${ARG_LIBS})
endfunction()
