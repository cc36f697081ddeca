# Fails when a file includes a header of a target that its own target does not link, and when a file
# names one of our headers any other way than by its quoted path relative to src/: a path relative to the
# file's own folder, or angle brackets, would hide the include from this check.
# cmake -DMANIFEST=<RavikLayers.cmake> -DSOURCE_ROOT=<src folder> [-DSTAMP=<file>] -P CheckLayers.cmake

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
    get_filename_component(folder "${file}" DIRECTORY)
    file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS lines)
      string(REGEX MATCH "[\"<]([^\">]+)[\">]" ignored "${line}")
      set(header "${CMAKE_MATCH_1}")
      string(SUBSTRING "${CMAKE_MATCH_0}" 0 1 opening)
      string(MAKE_C_IDENTIFIER "${header}" id)
      # The same header named from the file's own folder.
      set(beside "${header}")
      if(folder)
        set(beside "${folder}/${header}")
      endif()
      cmake_path(NORMAL_PATH beside)
      string(MAKE_C_IDENTIFIER "${beside}" beside_id)
      if(opening STREQUAL "<")
        if(DEFINED "OWNER_${id}")
          list(APPEND violations "  src/${file} includes <${header}>, one of our headers, in angle brackets")
        endif()
        continue()
      endif()
      if(NOT DEFINED "OWNER_${id}")
        if(NOT beside STREQUAL header AND DEFINED "OWNER_${beside_id}")
          list(APPEND violations "  src/${file} includes \"${header}\" relative to its folder; write \"${beside}\"")
        endif()
        continue()
      endif()
      set(owner "${OWNER_${id}}")
      if(NOT owner IN_LIST allowed)
        list(APPEND violations "  src/${file} (${target}) includes \"${header}\" of ${owner}, which ${target} does not link")
      endif()
    endforeach()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/CheckOutcome.cmake")
ravik_check_outcome("${violations}"
                    "The layer order is broken, or a header of ours is named so that the check cannot see it."
                    "Name our headers by their quoted path relative to src/. For a higher target's header, move "
                    "the code to the lower target, or hand the dependency upwards (a notification, a callback, an "
                    "interface the higher target implements).")
