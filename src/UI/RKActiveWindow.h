#pragma once

class QWidget;

// The two window states the drawn controls follow. Qt knows one active window; a control counts as in the
// main window also while a floating tool panel of its window is active, as the panels are part of it.
class RKActiveWindow {
public:
    // The control's window is the active window.
    static bool isKey(const QWidget *widget);
    // The control's window is active, or the active window is a non-modal tool window owned by it; a tool
    // window itself is never the main window.
    static bool isMain(const QWidget *widget);
};
