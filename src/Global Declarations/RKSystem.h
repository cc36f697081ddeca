#pragma once

#include "Global Declarations/RKSystemActivity.h"

#include <QColorSpace>
#include <QString>
#include <cstdint>
#include <memory>

// The operating system as a small version index that the rest of the code compares against, and idle-sleep
// prevention around recordings.
//
// Version number: major * 100 + minor of the product version. Index: 0 below 1006 (or unreadable), 1 to 4 for
// 1006 to 1009, 5 for 1010 and above. This desktop answers the newest index unless the environment variable
// RAVIK_OS_PRODUCT_VERSION names another product version, so that the older code paths can be tried.
// The version indexes the code compares against.
enum RKOSVersionIndex : int {
    kOSVersionOlder = 0, // 10.5 and earlier, or unreadable
    kOSVersion10_6 = 1,
    kOSVersion10_7 = 2,
    kOSVersion10_8 = 3,
    kOSVersion10_9 = 4,
    kOSVersion10_10 = 5, // and every later version
};

class RKSystem {
public:
    static int getVersion();
    static int OSVersion();
    static QString OSVersionString();
    static bool isOSGreaterThanOrEqual(int index);
    static bool isOSLessThan(int index);

    // The arithmetic behind the operations above, for a given product version text.
    static int versionNumberFromProductVersion(const QString &productVersion);
    static int versionIndexFromVersionNumber(int versionNumber);

    // Keeps the display from idling to sleep through the desktop's idle inhibitor; nullptr when no inhibitor
    // answers or it refuses.
    static std::shared_ptr<RKSystemActivity> beginSleepDisabledActivityWithReason(const QString &reason);
    static void endSystemActivity(const std::shared_ptr<RKSystemActivity> &activity);
};

inline const QString kProductVersionEnvironmentKey = QStringLiteral("RAVIK_OS_PRODUCT_VERSION");
// The product version this desktop reports when no other is set: the first that has the newest index.
inline const QString kDefaultProductVersion = QStringLiteral("10.10");

// The machine's serial number into *serialNumber: the DMI product serial when readable, else the machine id;
// a null string when neither is. Does nothing for a null pointer.
void CopySerialNumber(QString *serialNumber);

// Display numbers are the indexes of Qt's screens; the main display is the primary screen.
bool isTargetDisplayRetina(uint32_t displayId);
bool isDisplayRetina();
// The screen of the focused window (the primary screen when no window has focus).
bool isMainScreenRetina();
QColorSpace CreateSystemColorSpace();
