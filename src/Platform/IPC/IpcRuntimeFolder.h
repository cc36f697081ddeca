#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace platform::ipc {

inline const QString kIpcErrorDomain = QStringLiteral("RavikIPCErrorDomain");

// The folder that holds the link's sockets: "ravik" in the user's runtime folder (XDG_RUNTIME_DIR), else
// "/tmp/ravik-<uid>". It is made with mode 0700; an existing one that is not a plain folder of this user
// is refused, and one that others may enter is closed to them again. Empty on failure.
QString runtimeFolder(Error *error = nullptr);

// Connection names are reverse-domain names: letters, digits, '.', '-' and '_', nothing that leads out of
// the folder.
bool isValidName(const QString &name);

// The socket path of a connection name in the runtime folder; empty for an invalid name or folder.
QString socketPathForName(const QString &name, Error *error = nullptr);

} // namespace platform::ipc
