#pragma once

#include "Capture/RKCaptureProtocols.h"

#include <QString>

// What the full-screen and area tools share: the program that was in front when the capture was asked
// for, so it can be in front again when the screen is grabbed.
class RKCaptureModeBase {
public:
    virtual ~RKCaptureModeBase() = default;

    // Takes the requester's frontmost program from the capture properties.
    void setActiveApp();
    // Brings that program to the front again.
    void activateFrontMostApp();
    const QString &activeAppBundleIdentifier() const { return mActiveAppBundleIdentifier; }

protected:
    QString mActiveAppBundleIdentifier;
};
