#include "Global Declarations/StringServices.h"

namespace StringServices {

QString timeFormatFromInterval(qint64 seconds)
{
    const int hours = int(seconds / 3600);
    const int minutes = int((seconds / 60) % 60);
    const int rest = int(seconds % 60);
    if (hours == 0)
        return QString::asprintf("%02d:%02d", minutes, rest);
    return QString::asprintf("%02d:%02d:%02d", hours, minutes, rest);
}

} // namespace StringServices
