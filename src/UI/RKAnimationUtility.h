#pragma once

#include <QRect>

class QWidget;

// Moves a view from one frame to the other at an even pace; the call returns when the view has arrived.
// The main thread's event loop runs meanwhile (without user input), so windows repaint during the move.
class RKAnimationUtility {
public:
    static void moveView(QWidget *view, const QRect &fromFrame, const QRect &toFrame, double duration,
                         float frameRate);
};
