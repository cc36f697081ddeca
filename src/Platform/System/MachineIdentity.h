#pragma once

#include <QString>

namespace platform {

// The machine's serial number: the firmware's product serial when readable (root only on most
// systems), else the installation's machine id; a null string when neither can be read.
QString machineSerialNumber();

// The machine's model as its maker names it: the firmware's product name (that of a PC) or the device
// tree's model (that of a board); a null string when the machine tells neither.
QString machineModel();

} // namespace platform
