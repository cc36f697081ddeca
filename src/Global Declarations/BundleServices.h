#pragma once

#include <QString>

namespace BundleServices {

// The identifier of the program that started this process; a null string when there is none.
QString parentAppBundleId();

} // namespace BundleServices
