#pragma once

#include <QPointer>
#include <QWindow>

namespace platform {

// Holds the keyboard and the pointer for a window of ours (the capture overlay) and gives both back when
// it is released or destroyed, whichever way the capture ends: finished, cancelled, failed or unwound by
// an exception. A grab left behind would lock the whole desktop. (If the program dies, the X server
// releases the grabs itself.)
class InputGrab {
public:
    // Grabs both for the window, which must be shown; isHeld() says whether the server granted them.
    explicit InputGrab(QWindow *window);
    ~InputGrab();
    InputGrab(const InputGrab &) = delete;
    InputGrab &operator=(const InputGrab &) = delete;

    bool isHeld() const { return mKeyboard || mPointer; }
    // Whether a grab of this program holds the keyboard now.
    static bool keyboardHeldByThisProgram();
    bool holdsKeyboard() const { return mKeyboard; }
    bool holdsPointer() const { return mPointer; }
    void release();

private:
    QPointer<QWindow> mWindow;
    bool mKeyboard = false;
    bool mPointer = false;
};

} // namespace platform
