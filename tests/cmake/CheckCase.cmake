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
