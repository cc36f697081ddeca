# The layer check against small trees of two targets, Low below High: each case is one include in one
# file and whether the check must pass.
# cmake -DCHECK=<cmake/CheckLayers.cmake> -DWORK=<scratch folder> -P LayerCheckTest.cmake

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/CheckCase.cmake")

# name | file | its include line | pass or fail
set(cases
    "an include of a lower target|High/high.cpp|#include \"Low/low.h\"|pass"
    "an include of its own target|High/high.cpp|#include \"High/high.h\"|pass"
    "a library header in angle brackets|High/high.cpp|#include <QString>|pass"
    "an include of a higher target|Low/low.cpp|#include \"High/high.h\"|fail"
    "a header beside the file, by its bare name|High/high.cpp|#include \"high.h\"|fail"
    "a header of another folder, relative to the file's|High/high.cpp|#include \"../Low/low.h\"|fail"
    "a higher header, relative to the file's folder|Low/low.cpp|#include \"../High/high.h\"|fail"
    "one of our headers in angle brackets|High/high.cpp|#include <Low/low.h>|fail"
    "a higher header in angle brackets|Low/low.cpp|  #  include <High/high.h>|fail")

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
  case_fields("${entry}" "|")
  foreach(source IN ITEMS Low/low.h Low/low.cpp High/high.h High/high.cpp)
    file(WRITE "${root}/src/${source}" "// ${source}\n")
  endforeach()
  file(APPEND "${root}/src/${file}" "${line}\n")
  file(WRITE "${root}/manifest.cmake"
       "set(RAVIK_LAYER_TARGETS \"Low;High\")\n"
       "set(RAVIK_LAYER_FILES_Low \"Low/low.h;Low/low.cpp\")\n"
       "set(RAVIK_LAYER_BELOW_Low \"\")\n"
       "set(RAVIK_LAYER_FILES_High \"High/high.h;High/high.cpp\")\n"
       "set(RAVIK_LAYER_BELOW_High \"Low\")\n")
  check_case("${name}" ${expected} failures "-DMANIFEST=${root}/manifest.cmake" "-DSOURCE_ROOT=${root}/src")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the layer check went wrong")
endif()
