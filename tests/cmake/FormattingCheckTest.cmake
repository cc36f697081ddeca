# The formatting check against small trees with the repository's .clang-format: each case is one file with
# one line and whether the check must pass.
# cmake -DCHECK=<cmake/CheckFormatting.cmake> -DSTYLE=<.clang-format> -DWORK=<scratch folder> -P FormattingCheckTest.cmake

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/CheckCase.cmake")

# name @@ file @@ its text (<semicolon> for ";", which a list cannot hold) @@ pass or fail
set(cases
    "a line laid out as the style says@@src/Library/RKThing.cpp@@int answer(int a, int b)\n{\n    return a + b<semicolon>\n}@@pass"
    "a test laid out as the style says@@tests/Library/RKThingTest.cpp@@int twice(int a)\n{\n    return 2 * a<semicolon>\n}@@pass"
    "blanks where the style has none@@src/Library/RKThing.cpp@@int   answer( int a ) { return a<semicolon> }@@fail"
    "a drifted test@@tests/Library/RKThingTest.cpp@@int twice(int a){return 2*a<semicolon>}@@fail"
    "a drifted benchmark@@bench/RKThingBench.cpp@@int  twice(int a) { return 2 * a<semicolon> }@@fail"
    "a drifted file outside the checked folders@@scripts/thing.cpp@@int  twice(int a) { return 2 * a<semicolon> }@@pass")

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
  case_fields("${entry}" "@@")
  string(REPLACE "<semicolon>" ";" line "${line}")
  configure_file("${STYLE}" "${root}/.clang-format" COPYONLY)
  file(WRITE "${root}/src/Library/RKPlain.h" "#pragma once\n")
  file(WRITE "${root}/${file}" "${line}\n")
  check_case("${name}" ${expected} failures "-DROOT=${root}")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the formatting check went wrong")
endif()
