# The end of a source check run as a script: fails with the headline, the offending places one a line and
# the advice when there are any, and otherwise touches the stamp that tells the build the check passed.
# ravik_check_outcome(<list of violations> <headline> <advice, in as many parts as wanted>)
function(ravik_check_outcome violations headline)
  string(JOIN "" advice ${ARGN})
  if(violations)
    list(JOIN violations "\n" text)
    message(FATAL_ERROR "${headline}\n${text}\n${advice}")
  endif()
  if(STAMP)
    file(TOUCH "${STAMP}")
  endif()
endfunction()
