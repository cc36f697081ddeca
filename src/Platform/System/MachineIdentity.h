#pragma once

#include <QString>

namespace platform {

// The machine's serial number: the firmware's product serial when readable (root only on most
// systems), else the installation's machine id; a null string when neither can be read.
QString machineSerialNumber();
// The processor's model name, as the kernel reports it; a null string when it cannot be read.
QString processorName();
// The memory the kernel manages, as it reports it ("16303924 kB"); a null string when it cannot be read.
QString memorySize();

// The machine's model as its maker names it: the firmware's product name (that of a PC) or the device
// tree's model (that of a board); a null string when the machine tells neither.
QString machineModel();

} // namespace platform
