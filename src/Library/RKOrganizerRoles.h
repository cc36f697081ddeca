#pragma once

#include "Platform/Foundation/NotificationCenter.h"

#include <QLoggingCategory>

// What the organizer's roles share: the log they write to and the notification center they post to.
Q_DECLARE_LOGGING_CATEGORY(lcOrganizer)

namespace organizer {

inline platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

} // namespace organizer
