#pragma once

#include <QString>

namespace platform {

// What the desktop opens addresses with, as its MIME associations say (the freedesktop tools).
class DesktopHandlers {
public:
    // Whether a program is set up for addresses of the scheme ("mailto"). True when the associations
    // cannot be asked (the opener then finds out itself).
    static bool hasHandlerForScheme(const QString &scheme);
};

} // namespace platform
