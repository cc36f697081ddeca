#pragma once

#include <QList>
#include <QString>

namespace platform {

// What the system tells about processes and the user running this one.

// The ids of the processes running now, in no particular order.
QList<qint64> runningProcessIds();
// The file name of the process's executable; its command name when the executable is hidden (another
// user's process); a null string when there is no such process.
QString processExecutableName(qint64 pid);
qint64 parentProcessId();
// The current user's home folder from the user database (not $HOME); $HOME only when the user has no
// entry there.
QString userHomeDirectory();

} // namespace platform
