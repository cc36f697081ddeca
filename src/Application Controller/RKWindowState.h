#pragma once

class QWidget;

// The window questions of menu validation: whether a window is the key window, whether a sheet (a
// window-modal dialog) is attached to it, and whether an application-modal window runs.
namespace RKWindowState {

bool hasAttachedSheet(const QWidget *window);
bool modalWindowRuns();
// Active, and no sheet on it.
bool isKeyWindowWithoutSheet(const QWidget *window);
// The window itself or one of its own windows (a sheet, a panel beside it) has the keys.
bool isMainWindowInFront(const QWidget *window);

} // namespace RKWindowState
