# Fails when a source of the tree is not laid out as the repository's .clang-format says, naming each file
# and the first place that differs.
# cmake -DROOT=<repository> [-DCLANG_FORMAT=<program>] -P CheckFormatting.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CLANG_FORMAT)
  find_program(CLANG_FORMAT NAMES clang-format-14 clang-format REQUIRED)
endif()

set(sources)
foreach(folder IN ITEMS src tests bench fuzz)
  file(GLOB_RECURSE found "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

# In batches: a command line holds only so many paths.
set(drifted)
set(batch)
list(LENGTH sources count)
set(index 0)
foreach(source IN LISTS sources)
  list(APPEND batch "${source}")
  math(EXPR index "${index} + 1")
  list(LENGTH batch size)
  if(size EQUAL 200 OR index EQUAL count)
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run "--style=file:${ROOT}/.clang-format" ${batch}
                    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${CLANG_FORMAT} could not read the sources:\n${output}")
    endif()
    string(REGEX MATCHALL "[^\n]*: warning: code should be clang-formatted" places "${output}")
    list(APPEND drifted ${places})
    set(batch)
  endif()
endforeach()

set(files)
foreach(place IN LISTS drifted)
  string(REGEX REPLACE ":[0-9]+:[0-9]+: warning: code should be clang-formatted$" "" file "${place}")
  file(RELATIVE_PATH file "${ROOT}" "${file}")
  list(APPEND files "${file}")
endforeach()
list(REMOVE_DUPLICATES files)

if(files)
  list(JOIN files "\n  " text)
  message(FATAL_ERROR "These files are not laid out as .clang-format says:\n  ${text}\n"
                      "Format them with ${CLANG_FORMAT} -i (the layout only: nothing else changes).")
endif()
