# Fails when a file includes a header of a target that its own target does not link.
# cmake -DMANIFEST=<RavikLayers.cmake> -DSOURCE_ROOT=<src folder> [-DSTAMP=<file>] -P CheckLayers.cmake
# Includes are quoted paths relative to src/; anything else (Qt, system, generated) is not ours to order.

cmake_minimum_required(VERSION 3.25)

include("${MANIFEST}")

foreach(target IN LISTS RAVIK_LAYER_TARGETS)
  foreach(file IN LISTS RAVIK_LAYER_FILES_${target})
    string(MAKE_C_IDENTIFIER "${file}" id)
    if(NOT DEFINED "OWNER_${id}")
      set("OWNER_${id}" "${target}")
    endif()
  endforeach()
endforeach()

set(violations)
foreach(target IN LISTS RAVIK_LAYER_TARGETS)
  set(allowed ${target} ${RAVIK_LAYER_BELOW_${target}})
  foreach(file IN LISTS RAVIK_LAYER_FILES_${target})
    file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "\"([^\"]+)\"" ignored "${line}")
      set(header "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${header}" id)
      if(NOT DEFINED "OWNER_${id}")
        continue()
      endif()
      set(owner "${OWNER_${id}}")
      if(NOT owner IN_LIST allowed)
        list(APPEND violations "  src/${file} (${target}) includes \"${header}\" of ${owner}, which ${target} does not link")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "The layer order is broken: a lower target includes a header of a higher one.\n"
                      "${text}\n"
                      "Move the code to the lower target, or hand the dependency upwards (a notification, a "
                      "callback, an interface the higher target implements).")
endif()

if(STAMP)
  file(TOUCH "${STAMP}")
endif()
