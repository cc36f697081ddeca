#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

// The mark our programs keep on a window of theirs while it takes input (platform::kWindowReadyProperty),
// read from outside as a test on the same X server reads it: a test waits for the window it means to
// type into or click to be ready, and then sends its input once.
namespace testsupport {

struct ShownWindow {
    uint32_t id = 0;
    QString title;
    QString program;        // the instance of WM_CLASS: the program's file name ("Ravik", "RavikHelper")
    uint32_t ready = 0;     // 0 while it takes no input; else the times it became ready
    bool unmanaged = false; // override-redirect: a menu, a tooltip, an overlay
};

// The viewable top-level windows of the display (a window manager's frames looked through), with their marks.
QList<ShownWindow> shownWindows(const QString &displayName);

// Whether a window of that title (of that program's, unless the program is empty) is on the screen.
bool windowIsShown(const QString &displayName, const QString &title, const QString &program = QString());

// The window that takes input now and passes the test, or none (id 0).
ShownWindow readyWindow(const QString &displayName, const std::function<bool(const ShownWindow &)> &which);

// Waits until a window of that title (of that program's, unless the program is empty) takes input;
// answers it (id 0 when none did in the time). The time is long, as program starts under load need: it
// is only ever spent on a failure.
ShownWindow waitForReadyWindow(const QString &displayName, const QString &title,
                               const QString &program = QStringLiteral("Ravik"), int timeoutMs = 60000);

// Waits until a window of the program whose title passes the test takes input, and became ready more
// often than `after` says (a window ready again after a menu or a dialog of its own closed).
ShownWindow waitForReadyWindowOf(const QString &displayName, const QString &program,
                                 const std::function<bool(const QString &title)> &titled, uint32_t after = 0,
                                 int timeoutMs = 60000);

// Waits until an open menu (a pop-up, or an overlay holding the keys and the pointer) of the program
// takes the keys, other than the one named (the menu the last keys came to: a submenu they opened, or the
// menu back when a submenu closed); answers it (id 0 when none did).
ShownWindow waitForReadyMenu(const QString &displayName, const QString &program = QStringLiteral("Ravik"),
                             int timeoutMs = 60000, uint32_t otherThan = 0);

// Waits until the window takes input and became ready more often than `after` says; its mark then (0 when
// it never did in the time).
uint32_t waitForReadyMark(const QString &displayName, uint32_t window, uint32_t after = 0,
                          int timeoutMs = 60000);

// Where the control that has the keys in that window (while it takes input) lies, in root points; empty
// while the window itself or nothing of it has them.
QRect focusRectangle(const QString &displayName, uint32_t window);

// Whether the control that has the keys in that window (while it takes input) lies under the point of
// the root window: the field a click went to has them.
bool focusIsAt(const QString &displayName, uint32_t window, QPoint rootPoint);

// The window that owns the selection of that name ("CLIPBOARD", "PRIMARY"); 0 when nobody does. A
// program owns the clipboard once it has put something on it.
uint32_t selectionOwner(const QString &displayName, const char *selection);

// The mark of one window: 0 while it takes no input.
uint32_t readyMark(const QString &displayName, uint32_t window);

} // namespace testsupport
