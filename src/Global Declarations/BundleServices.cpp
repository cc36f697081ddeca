#include "Global Declarations/BundleServices.h"

#include "Global Declarations/RKUtilities.h"
#include "Platform/Foundation/ProcessInfo.h"

namespace BundleServices {

QString parentAppBundleId()
{
    return CreateApplicationBundleIDFromPSN(platform::parentProcessId());
}

} // namespace BundleServices
