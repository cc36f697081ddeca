# The check of what one place owns, against small trees: each case is one line in one file and whether the
# check must pass.
# cmake -DCHECK=<cmake/CheckConfinedCalls.cmake> -DWORK=<scratch folder> -P ConfinedCallsCheckTest.cmake

cmake_minimum_required(VERSION 3.25)

include("${CMAKE_CURRENT_LIST_DIR}/CheckCase.cmake")

# name @@ file @@ its line @@ pass or fail
set(cases
    "an alert built in the presenter@@UI/RKErrorPresenter.cpp@@auto *box = new QMessageBox(window)@@pass"
    "an alert built in the shared alert@@UI/RKErrorHandler.h@@class QMessageBox@@pass"
    "an alert built beside the presenter@@UI/RKOther.cpp@@auto *box = new QMessageBox(window)@@fail"
    "an alert's header elsewhere@@Library/RKThing.h@@#include <QMessageBox>@@fail"
    "a comment that names the alert class@@Library/RKThing.cpp@@// no QMessageBox here@@pass"
    "a question through the presenter@@Library/RKThing.cpp@@RKErrorPresenter::sharedPresenter()->ask(question)@@pass"
    "another program started elsewhere@@UI/Editor/RKThing.cpp@@auto *helper = new QProcess(this)@@fail"
    "another program started in the platform layer@@Platform/Foundation/Child.cpp@@auto *helper = new QProcess(this)@@pass"
    "a file's status in the platform layer@@Platform/Foundation/FileSystem.cpp@@if (::stat(path, &info) == 0)@@pass"
    "a file's status asked elsewhere@@Library/RKThing.cpp@@if (::stat(path, &info) == 0)@@fail"
    "a link's status asked elsewhere@@Library/RKThing.cpp@@return ::lstat(path, &info) == 0@@fail"
    "the status header elsewhere@@Library/RKThing.cpp@@#include <sys/stat.h>@@fail"
    "the platform's file status@@Library/RKThing.cpp@@platform::fileStatus(path, false)@@pass"
    "the kernel's tables read elsewhere@@Application/RKInfo.cpp@@readFile(QStringLiteral(\"/proc/meminfo\"))@@fail"
    "the kernel's tables in the platform layer@@Platform/System/Machine.cpp@@kernelValue(QStringLiteral(\"/proc/cpuinfo\"))@@pass")

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
  case_fields("${entry}" "@@")
  file(WRITE "${root}/src/Library/RKPlain.cpp" "// nothing of note\n")
  file(APPEND "${root}/src/${file}" "${line}\n")
  check_case("${name}" ${expected} failures "-DSOURCE_ROOT=${root}/src")
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the confinement check went wrong")
endif()
