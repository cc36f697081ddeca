#pragma once

#include <QString>

// What the preferences window asks of the application controller; neutral by default.
class RKPreferenceControllerDelegate {
public:
    virtual ~RKPreferenceControllerDelegate() = default;

    // The tray item is shown (1) or removed (0).
    virtual void updateShowRavikInMenuBar(int state) { (void)state; }
    // The library moves: the application quits and starts again on it. The new place is stored only once
    // the quit can no longer be cancelled.
    virtual void restartWithLibrary(const QString &libraryPath) { (void)libraryPath; }
};
