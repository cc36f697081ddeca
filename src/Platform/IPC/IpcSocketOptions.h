#pragma once

#include <QString>
#include <QtGlobal>

namespace platform::ipc {

// Socket buffers large enough that a capture's megabytes cross in a few turns of the event loop rather
// than in thousands of small ones (the system caps the size it grants).
void enlargeSocketBuffers(qintptr socketDescriptor);

// Makes a connected descriptor ready for the link: non-blocking, closed on exec, large buffers.
bool prepareLinkDescriptor(int descriptor);

// A descriptor connected to the socket at path, or -1 (errno set) when nothing accepts there within the
// time-out.
int connectToSocketPath(const QString &path, int timeoutMs);

} // namespace platform::ipc
