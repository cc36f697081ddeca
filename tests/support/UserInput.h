#pragma once

#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QPoint>

namespace testsupport {

// A drag with the left button as a person makes it, in ten steps, with the pauses a program on the
// screen needs to see the press where it happened and the last move before the release.
// The pauses are times because nothing outside the program shows when it has taken an event: the programs
// read the pointer's place from the server (not from the event) when they get to it, and answer nothing
// that this process could wait for.
inline void dragPointer(XvfbServer &x, QPoint from, QPoint to)
{
    x.movePointer(from);
    x.sync();
    spinUntil([] { return false; }, 200);
    x.pressButton(1, true);
    x.sync();
    spinUntil([] { return false; }, 200);
    for (int step = 1; step <= 10; ++step) {
        x.movePointer(from + (to - from) * step / 10);
        spinUntil([] { return false; }, 20);
    }
    spinUntil([] { return false; }, 200);
    x.pressButton(1, false);
    x.sync();
}

// A click as a hand makes it: resting before and while pressing, for programs that read the place.
// Rests of a time, as in dragPointer: nothing outside the program shows when it has read the place.
inline void clickPointer(XvfbServer &x, QPoint at)
{
    x.movePointer(at);
    x.sync();
    spinUntil([] { return false; }, 300);
    x.pressButton(1, true);
    x.sync();
    spinUntil([] { return false; }, 200);
    x.pressButton(1, false);
    x.sync();
    spinUntil([] { return false; }, 300);
}

} // namespace testsupport
