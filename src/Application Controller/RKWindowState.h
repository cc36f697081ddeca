#pragma once

class QWidget;

// The window questions of menu validation: whether a window is the key window, whether a sheet (a
// window-modal dialog) is attached to it, and whether an application-modal window runs.
namespace RKWindowState {

bool hasAttachedSheet(const QWidget *window);
bool modalWindowRuns();
// Active, and no sheet on it.
bool isKeyWindowWithoutSheet(const QWidget *window);

} // namespace RKWindowState
