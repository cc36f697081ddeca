# Fails when a file other than a kind's own names an annotation kind by its class name in quotes. What
# shared code needs to know of a kind is a capability the kind says of itself in its descriptor
# (src/Engine/DrawableObjects/RKAnnotationRegistry.h); a test of a kind's name there would leave a new
# kind out without a word. The kinds are the classes whose own file registers them
# (RKAnnotationRegistry::registerKind, in RKName.cpp); a kind's own files are those whose name begins with
# its class name (RKName.h, RKNameCreator.cpp, RKName_Part.cpp). Tables of kinds' rows are listed below.
# cmake -DSOURCE_ROOT=<src folder> [-DSTAMP=<file>] -P CheckKindNames.cmake

cmake_minimum_required(VERSION 3.25)

# Files that are tables of kinds, one row each (the shape tool's outlines), not code about kinds.
set(kind_tables "RKShapeKinds.cpp")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/*.cpp" "${SOURCE_ROOT}/*.h")
set(kinds)
foreach(source IN LISTS sources)
  get_filename_component(base "${source}" NAME_WE)
  if(base STREQUAL "RKAnnotationRegistry" OR NOT source MATCHES "\\.cpp$")
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${source}" registering REGEX "RKAnnotationRegistry::registerKind\\(")
  if(registering)
    list(APPEND kinds "${base}")
  endif()
endforeach()
list(REMOVE_DUPLICATES kinds)

set(violations)
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  if(name IN_LIST kind_tables)
    continue()
  endif()
  file(STRINGS "${SOURCE_ROOT}/${source}" quoted REGEX "\"RK[A-Za-z0-9_]+\"")
  if(NOT quoted)
    continue()
  endif()
  foreach(kind IN LISTS kinds)
    string(FIND "${name}" "${kind}" at)
    if(at EQUAL 0)
      continue()
    endif()
    foreach(line IN LISTS quoted)
      string(FIND "${line}" "\"${kind}\"" found)
      if(NOT found EQUAL -1)
        string(STRIP "${line}" shown)
        list(APPEND violations "  src/${source} names the kind ${kind}: ${shown}")
      endif()
    endforeach()
  endforeach()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/CheckOutcome.cmake")
ravik_check_outcome("${violations}" "Annotation kinds are named in shared code:"
                    "Ask the kind's capabilities (RKAnnotationRegistry::capabilitiesOf) and let each kind say its "
                    "own in its registration instead.")
