# Helpers that turn source folders into targets. Sources are picked up by glob so that a new class is
# one new pair of files; folder names keep their spaces.
#
# Targets stand in layers: a target may link only targets declared before it, and a file may include
# only headers of its own target or of targets it links (directly or through them). The layer check
# (cmake/CheckLayers.cmake, run by every build) fails the build when a file breaks that order.

# Our own code is built with every warning an error; the flags stay on our targets, never on the
# dependencies' headers or on code we do not own.
set(RAVIK_WARNING_FLAGS -Wall -Wextra -Werror)

# ravik_library(<target> [DIRS <folder>...] [RECURSE] [SHARED] [FILES <file>...] [EXCLUDE <regex>...] [LIBS <lib>...])
# Folders and files are relative to the source root. A file belongs to the first target that takes it,
# so a low target may take a few files of a folder whose other files form a higher target. A folder
# without sources yet gives an interface target, so dependents link either way. SHARED makes a shared
# library (a deliverable of its own) instead of a static one.
function(ravik_library target)
  cmake_parse_arguments(ARG "RECURSE;SHARED" "" "DIRS;FILES;LIBS;EXCLUDE" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    if(ARG_RECURSE)
      file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    else()
      file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${dir}/*.cpp" "${CMAKE_SOURCE_DIR}/${dir}/*.h")
    endif()
    list(APPEND sources ${found})
  endforeach()
  foreach(file IN LISTS ARG_FILES)
    list(APPEND sources "${CMAKE_SOURCE_DIR}/${file}")
  endforeach()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  get_property(claimed GLOBAL PROPERTY RAVIK_CLAIMED_FILES)
  if(claimed)
    list(REMOVE_ITEM sources ${claimed})
  endif()
  list(REMOVE_DUPLICATES sources)

  # Only targets already declared may be linked: that is what keeps the layers in order.
  get_property(known GLOBAL PROPERTY RAVIK_LIBRARIES)
  set(below)
  foreach(lib IN LISTS ARG_LIBS)
    if(lib IN_LIST known)
      get_property(lib_below GLOBAL PROPERTY "RAVIK_BELOW_${lib}")
      list(APPEND below ${lib} ${lib_below})
    elseif(NOT lib MATCHES "::")
      message(FATAL_ERROR "${target} links ${lib}, which is declared after it or is not one of our targets")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES below)

  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    if(ARG_SHARED)
      add_library(${target} SHARED ${sources})
    else()
      add_library(${target} STATIC ${sources})
    endif()
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
    target_compile_options(${target} PRIVATE ${RAVIK_WARNING_FLAGS})
    ravik_registration_source(${target} "${cpp}")
  else()
    add_library(${target} INTERFACE ${sources})
    target_include_directories(${target} INTERFACE "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()

  set_property(GLOBAL APPEND PROPERTY RAVIK_LIBRARIES ${target})
  set_property(GLOBAL APPEND PROPERTY RAVIK_CLAIMED_FILES ${sources})
  set_property(GLOBAL PROPERTY "RAVIK_BELOW_${target}" ${below})
  set_property(GLOBAL PROPERTY "RAVIK_SOURCES_${target}" ${sources})
  foreach(dir IN LISTS ARG_DIRS)
    set_property(GLOBAL APPEND PROPERTY RAVIK_FOLDER_TARGETS "${dir}|${ARG_RECURSE}|${target}")
  endforeach()
endfunction()

# ravik_target_for_folder(<folder under src/> <out>)
# The target that builds the folder (a folder taken recursively covers its subfolders); empty when none.
function(ravik_target_for_folder folder out)
  get_property(entries GLOBAL PROPERTY RAVIK_FOLDER_TARGETS)
  set(found "")
  set(found_length -1)
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 dir)
    list(GET parts 1 recurse)
    list(GET parts 2 target)
    string(LENGTH "${dir}" length)
    if("src/${folder}" STREQUAL dir OR (recurse AND "src/${folder}/" MATCHES "^${dir}/"))
      if(length GREATER found_length)
        set(found "${target}")
        set(found_length ${length})
      endif()
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# ravik_links(<target> <library> <out>): whether target is library or links it, directly or not.
function(ravik_links target library out)
  get_property(below GLOBAL PROPERTY "RAVIK_BELOW_${target}")
  if(target STREQUAL library OR library IN_LIST below)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# ravik_all_libraries(<out>): every library target, lowest first.
function(ravik_all_libraries out)
  get_property(libraries GLOBAL PROPERTY RAVIK_LIBRARIES)
  # A variant holds the same code as its library: the two are never linked together. Nor is a library
  # marked RAVIK_SEPARATE_<name>, which stands on a variant of its own.
  set(plain)
  foreach(library IN LISTS libraries)
    get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${library}")
    get_property(separate GLOBAL PROPERTY "RAVIK_SEPARATE_${library}")
    if(NOT original AND NOT separate)
      list(APPEND plain ${library})
    endif()
  endforeach()
  set(${out} ${plain} PARENT_SCOPE)
endfunction()

# ravik_check_layers(): call once, after the last ravik_library. Writes what each target owns and may
# include, and runs the check on every build in which a source changed, with the check that alerts and
# operating-system calls stay where they belong (cmake/CheckConfinedCalls.cmake); every library waits.
function(ravik_check_layers)
  get_property(libraries GLOBAL PROPERTY RAVIK_LIBRARIES)
  set(manifest "${CMAKE_BINARY_DIR}/RavikLayers.cmake")
  set(content "# Written by ravik_check_layers: the targets lowest first, their files and what they may include.\n")
  string(APPEND content "set(RAVIK_LAYER_TARGETS \"${libraries}\")\n")
  set(all_sources)
  foreach(target IN LISTS libraries)
    get_property(sources GLOBAL PROPERTY "RAVIK_SOURCES_${target}")
    get_property(below GLOBAL PROPERTY "RAVIK_BELOW_${target}")
    set(relative)
    foreach(file IN LISTS sources)
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/src" "${file}")
      list(APPEND relative "${rel}")
    endforeach()
    list(APPEND all_sources ${sources})
    # Linking a variant allows the headers of the library it is built from; linking both would put two
    # builds of the same classes into one program.
    foreach(lib IN LISTS below)
      get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${lib}")
      if(original)
        if(original IN_LIST below)
          message(FATAL_ERROR "${target} links both ${original} and its variant ${lib}")
        endif()
        list(APPEND below ${original})
      endif()
    endforeach()
    string(APPEND content "set(RAVIK_LAYER_FILES_${target} \"${relative}\")\n")
    string(APPEND content "set(RAVIK_LAYER_BELOW_${target} \"${below}\")\n")
  endforeach()
  file(WRITE "${manifest}" "${content}")

  set(stamp "${CMAKE_BINARY_DIR}/RavikLayers.stamp")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src"
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckConfinedCalls.cmake"
    COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${manifest}" "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src"
            "-DSTAMP=${stamp}" -P "${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake"
    DEPENDS ${all_sources} "${manifest}" "${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake"
            "${CMAKE_SOURCE_DIR}/cmake/CheckConfinedCalls.cmake" "${CMAKE_SOURCE_DIR}/cmake/CheckOutcome.cmake"
    COMMENT "Checking that no file includes a header of a higher target, nor names what another place owns"
    VERBATIM)
  add_custom_target(ravik_layer_check ALL DEPENDS "${stamp}")
  # No shared file names an annotation kind: what it needs of a kind is the kind's capability.
  set(kind_stamp "${CMAKE_BINARY_DIR}/RavikKindNames.stamp")
  add_custom_command(
    OUTPUT "${kind_stamp}"
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src" "-DSTAMP=${kind_stamp}"
            -P "${CMAKE_SOURCE_DIR}/cmake/CheckKindNames.cmake"
    DEPENDS ${all_sources} "${CMAKE_SOURCE_DIR}/cmake/CheckKindNames.cmake"
            "${CMAKE_SOURCE_DIR}/cmake/CheckOutcome.cmake"
    COMMENT "Checking that no shared file names an annotation kind"
    VERBATIM)
  add_custom_target(ravik_kind_name_check ALL DEPENDS "${kind_stamp}")
  foreach(target IN LISTS libraries)
    add_dependencies(${target} ravik_layer_check ravik_kind_name_check)
  endforeach()
endfunction()

# ravik_registration_source(<target> <sources>): adds the target's registration function, which the build
# writes from the registration functions its sources define (cmake/Registrations.cmake).
function(ravik_registration_source target sources)
  set(folder "${CMAKE_BINARY_DIR}/registrations")
  set(list "${folder}/${target}.sources")
  set(output "${folder}/${target}.cpp")
  list(JOIN sources "\n" text)
  file(CONFIGURE OUTPUT "${list}" CONTENT "${text}\n" @ONLY)
  # The stamp always changes, the source only when the list of functions did (restat keeps the target).
  add_custom_command(
    OUTPUT "${folder}/${target}.stamp"
    BYPRODUCTS "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DTARGET=${target}" "-DSOURCES=${list}" "-DSOURCE_ROOT=${CMAKE_SOURCE_DIR}/src"
            "-DOUTPUT=${output}" -P "${CMAKE_SOURCE_DIR}/cmake/Registrations.cmake"
    COMMAND "${CMAKE_COMMAND}" -E touch "${folder}/${target}.stamp"
    DEPENDS ${sources} "${list}" "${CMAKE_SOURCE_DIR}/cmake/Registrations.cmake"
    COMMENT "Listing the registration functions of ${target}"
    VERBATIM)
  set_source_files_properties("${output}" "${folder}/${target}.stamp" PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${target} PRIVATE "${output}" "${folder}/${target}.stamp")
  set_property(GLOBAL PROPERTY "RAVIK_REGISTRATION_${target}" "${output}" "${folder}/${target}.stamp")
endfunction()

# ravik_program_registrations(<program>): gives the program its ravikRegisterLinkedFolders, which calls
# the registration function of every target it links; the registries call it before their first answer.
# The list is written at the end of the configuration, when every target's links are known.
function(ravik_program_registrations program)
  set(output "${CMAKE_BINARY_DIR}/registrations/program_${program}.cpp")
  set_source_files_properties("${output}" TARGET_DIRECTORY ${program} PROPERTIES SKIP_AUTOGEN ON)
  target_sources(${program} PRIVATE "${output}")
  get_property(programs GLOBAL PROPERTY RAVIK_REGISTRATION_PROGRAMS)
  if(NOT programs)
    cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL ravik_write_program_registrations)
  endif()
  set_property(GLOBAL APPEND PROPERTY RAVIK_REGISTRATION_PROGRAMS ${program})
endfunction()

function(ravik_linked_closure target out)
  set(seen ${${out}})
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(type ${current} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      list(APPEND pending ${link})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(ravik_write_program_registrations)
  get_property(programs GLOBAL PROPERTY RAVIK_REGISTRATION_PROGRAMS)
  foreach(program IN LISTS programs)
    set(closure)
    ravik_linked_closure(${program} closure)
    set(functions)
    foreach(target IN LISTS closure)
      get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${target}")
      if(original)
        set(target ${original})
      endif()
      get_property(registration GLOBAL PROPERTY "RAVIK_REGISTRATION_${target}")
      if(registration)
        list(APPEND functions "ravikRegisterTarget_${target}")
      endif()
    endforeach()
    list(REMOVE_DUPLICATES functions)
    set(text "// Written by the build: the registration functions of every target ${program} links.\n\n")
    foreach(function IN LISTS functions)
      string(APPEND text "void ${function}();\n")
    endforeach()
    string(APPEND text "void ravikRegisterLinkedFolders();\n\nvoid ravikRegisterLinkedFolders()\n{\n")
    foreach(function IN LISTS functions)
      string(APPEND text "    ${function}();\n")
    endforeach()
    string(APPEND text "}\n")
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/registrations/program_${program}.cpp" CONTENT "${text}" @ONLY)
  endforeach()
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
  target_compile_options(${name} PRIVATE ${RAVIK_WARNING_FLAGS})
  ravik_program_registrations(${name})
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
  target_link_libraries(bench_${base} PRIVATE ${ARG_LIBS})
  target_compile_options(bench_${base} PRIVATE ${RAVIK_WARNING_FLAGS})
  ravik_program_registrations(bench_${base})
endfunction()

# ravik_variant(<target> OF <library> DEFINE <definition> [LIBS <lib>...])
# The library's own sources compiled again with a compile definition, for a deliverable that needs them
# built differently (the helper's build of the annotation classes). It links what the library links; LIBS
# replace any of those by their own variants. For the layer check the variant stands where the library
# stands: a file may include the library's headers when it links the variant.
function(ravik_variant target)
  cmake_parse_arguments(ARG "" "OF;DEFINE" "LIBS" ${ARGN})
  get_property(sources GLOBAL PROPERTY "RAVIK_SOURCES_${ARG_OF}")
  get_target_property(libs ${ARG_OF} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS ARG_LIBS)
    get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${lib}")
    list(TRANSFORM libs REPLACE "^${original}$" "${lib}")
  endforeach()
  get_property(registration GLOBAL PROPERTY "RAVIK_REGISTRATION_${ARG_OF}")
  add_library(${target} STATIC ${sources} ${registration})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${libs})
  target_compile_options(${target} PRIVATE ${RAVIK_WARNING_FLAGS})
  target_compile_definitions(${target} PUBLIC ${ARG_DEFINE})
  get_property(below GLOBAL PROPERTY "RAVIK_BELOW_${ARG_OF}")
  foreach(lib IN LISTS ARG_LIBS)
    get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${lib}")
    get_property(lib_below GLOBAL PROPERTY "RAVIK_BELOW_${lib}")
    list(REMOVE_ITEM below ${original})
    list(APPEND below ${lib} ${lib_below})
  endforeach()
  # A variant linked further down replaces its library there too.
  foreach(lib IN LISTS below)
    get_property(original GLOBAL PROPERTY "RAVIK_VARIANT_OF_${lib}")
    if(original)
      list(REMOVE_ITEM below ${original})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES below)
  set_property(GLOBAL APPEND PROPERTY RAVIK_LIBRARIES ${target})
  set_property(GLOBAL PROPERTY "RAVIK_BELOW_${target}" ${below})
  set_property(GLOBAL PROPERTY "RAVIK_VARIANT_OF_${target}" ${ARG_OF})
endfunction()
