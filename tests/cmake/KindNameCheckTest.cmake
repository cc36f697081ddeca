# The kind name check against small trees holding one kind, RKPin (registered from RKPin.cpp), and a
# shared file: each case adds one line to one file and says whether the check must pass.
# cmake -DCHECK=<cmake/CheckKindNames.cmake> -DWORK=<scratch folder> -P KindNameCheckTest.cmake

cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/CheckCase.cmake")

# name | file | its added line | pass or fail
set(cases
    "the kind's name in its own file|Kinds/RKPin.cpp|const char *own = \"RKPin\"|pass"
    "the kind's name in its creator|Kinds/RKPinCreator.cpp|const char *own = \"RKPin\"|pass"
    "a capability asked in shared code|Shared/RKMover.cpp|bool ok = capabilitiesOf(object).isPicture|pass"
    "a name that only begins like the kind's|Shared/RKMover.cpp|const char *other = \"RKPinboard\"|pass"
    "the kind's name compared in shared code|Shared/RKMover.cpp|if (object.className() == \"RKPin\") return|fail"
    "the kind's name in a shared header|Shared/RKMover.h|inline const char *kPin = \"RKPin\"|fail")

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
  case_fields("${entry}" "|")
  file(WRITE "${root}/src/Kinds/RKPin.cpp" "void ravikRegisterRKPin() { RKAnnotationRegistry::registerKind(pinKind()); }\n")
  foreach(source IN ITEMS Kinds/RKPinCreator.cpp Shared/RKMover.h Shared/RKMover.cpp)
    file(WRITE "${root}/src/${source}" "// ${source}\n")
  endforeach()
  file(APPEND "${root}/src/${file}" "${line}\n")
  check_case("${name}" ${expected} failures "-DSOURCE_ROOT=${root}/src")
  # A refusal says which file names which kind.
  if(expected STREQUAL "fail")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${root}/src" -P "${CHECK}" OUTPUT_VARIABLE said
                    ERROR_VARIABLE said)
    if(NOT said MATCHES "src/${file} names the kind RKPin")
      message("${name}: the refusal does not say where the kind is named\n${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the kind name check went wrong")
endif()
