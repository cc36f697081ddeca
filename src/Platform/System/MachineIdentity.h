#pragma once

#include <QString>

namespace platform {

// The machine's serial number: the firmware's product serial when readable (root only on most
// systems), else the installation's machine id; a null string when neither can be read.
QString machineSerialNumber();

} // namespace platform
