#pragma once

#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWindow>

namespace testsupport {

// The pointer events this program's windows have received from the X server, so that each step of a
// click or a drag waits for the one before to arrive (a double click's second press counts as a press).
class PointerEventsArrived : public QObject {
public:
    static PointerEventsArrived &shared()
    {
        static PointerEventsArrived *arrived = new PointerEventsArrived;
        return *arrived;
    }
    int presses = 0;
    int releases = 0;
    QPoint lastMove{-1, -1};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Each event reaches its window first and then the widget in it: counted at the window only.
        if (qobject_cast<QWindow *>(watched)) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                ++presses;
                break;
            case QEvent::MouseButtonRelease:
                ++releases;
                break;
            case QEvent::MouseMove:
                lastMove = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
                break;
            default:
                break;
            }
        }
        return false;
    }

private:
    PointerEventsArrived() { QCoreApplication::instance()->installEventFilter(this); }
};

// Pointer input through the X server as a person makes it, each event waited for until this program
// (its widgets on that server) has it.
inline void movePointerUntilArrived(const QString &display, QPoint at)
{
    PointerEventsArrived &arrived = PointerEventsArrived::shared();
    // A pointer already there makes no move to wait for.
    if (QCursor::pos() == at)
        return;
    movePointerTo(display, at);
    spinUntil([&] { return arrived.lastMove == at; });
}

inline void pressPointerUntilArrived(const QString &display, bool down)
{
    PointerEventsArrived &arrived = PointerEventsArrived::shared();
    const int &count = down ? arrived.presses : arrived.releases;
    const int before = count;
    pressPointerButton(display, 1, down);
    spinUntil([&] { return count > before; });
}

} // namespace testsupport
