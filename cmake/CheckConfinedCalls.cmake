# Fails when a source names something that one place of the program owns, anywhere else: alerts and
# questions are the error presenter's, and calls to the operating system (other programs, file status,
# the kernel's process and machine tables) are the platform layer's.
# cmake -DSOURCE_ROOT=<src folder> [-DSTAMP=<file>] -P CheckConfinedCalls.cmake

cmake_minimum_required(VERSION 3.25)

# what is named (a regular expression) @@ where it may be (a regular expression on the path below src/) @@
# where the rest of the program goes instead
set(rules
    "QMessageBox@@^UI/RKError(Handler|Presenter)\\.(h|cpp)$@@the error presenter: RKErrorPresenter::present, ask or askNow (UI/RKErrorPresenter.h), or platform::presentError"
    "QProcess@@^Platform/@@a call of src/Platform (Platform/Foundation/ChildProcess.h, Platform/Foundation/RunningProcesses.h)"
    "::l?stat[ \t]*\\(@@^Platform/@@a call of src/Platform (platform::fileStatus in Platform/Foundation/FileSystem.h)"
    "<sys/stat\\.h>@@^Platform/@@a call of src/Platform (platform::fileStatus in Platform/Foundation/FileSystem.h)"
    "\"/proc/@@^Platform/@@a call of src/Platform (Platform/System/MachineIdentity.h, Platform/Foundation/RunningProcesses.h)")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_ROOT}" "${SOURCE_ROOT}/*.h" "${SOURCE_ROOT}/*.cpp")
list(SORT sources)

set(violations)
foreach(rule IN LISTS rules)
  string(REPLACE "@@" ";" parts "${rule}")
  list(GET parts 0 named)
  list(GET parts 1 place)
  list(GET parts 2 instead)
  foreach(file IN LISTS sources)
    if(file MATCHES "${place}")
      continue()
    endif()
    file(STRINGS "${SOURCE_ROOT}/${file}" lines REGEX "${named}")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      # Comments may speak of it (a line holding a semicolon comes in pieces: only whole matches count).
      if(line MATCHES "^//" OR NOT line MATCHES "${named}")
        continue()
      endif()
      list(APPEND violations "  src/${file}: ${line}\n      belongs to ${instead}")
      break()
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "A source names what belongs to one place of the program elsewhere.\n${text}")
endif()

if(STAMP)
  file(TOUCH "${STAMP}")
endif()
