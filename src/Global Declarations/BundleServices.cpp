#include "Global Declarations/BundleServices.h"

#include "Global Declarations/RKUtilities.h"

#include <unistd.h>

namespace BundleServices {

QString parentAppBundleId()
{
    return CreateApplicationBundleIDFromPSN(qint64(::getppid()));
}

} // namespace BundleServices
