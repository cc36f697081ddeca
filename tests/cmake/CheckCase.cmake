# A case of a check's test: "name<separator>file<separator>line<separator>pass or fail".
# case_fields(<entry> <separator>) sets name, file, line and expected from it, and root to a fresh
# folder of the case's own under ${WORK} (numbered by index, which it counts).
macro(case_fields entry separator)
  string(REPLACE "${separator}" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 line)
  list(GET parts 3 expected)
  math(EXPR index "${index} + 1")
  set(root "${WORK}/case${index}")
  file(REMOVE_RECURSE "${root}")
endmacro()

# check_case(<name> <pass|fail> <failures variable> <arguments of the check>...): runs the check ${CHECK}
# with the arguments and counts a failure, with what the check said, when it did not answer as expected.
function(check_case name expected counter)
  execute_process(COMMAND "${CMAKE_COMMAND}" ${ARGN} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(result EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL expected)
    message("${name}: the check answered ${got}, not ${expected}\n${output}")
    math(EXPR counted "${${counter}} + 1")
    set(${counter} ${counted} PARENT_SCOPE)
  endif()
endfunction()
