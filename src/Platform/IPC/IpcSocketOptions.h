#pragma once

#include <QtGlobal>

namespace platform::ipc {

// Socket buffers large enough that a capture's megabytes cross in a few turns of the event loop rather
// than in thousands of small ones (the system caps the size it grants).
void enlargeSocketBuffers(qintptr socketDescriptor);

} // namespace platform::ipc
