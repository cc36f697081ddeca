#pragma once

#include <QString>

// Time texts of the program's own string helpers.
namespace StringServices {

// "mm:ss" below one hour, "hh:mm:ss" from one hour on.
QString timeFormatFromInterval(qint64 seconds);

} // namespace StringServices
