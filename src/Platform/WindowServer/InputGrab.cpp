#include "Platform/WindowServer/InputGrab.h"

#include "Platform/WindowServer/WindowServerLogging.h"

namespace platform {

InputGrab::InputGrab(QWindow *window) : mWindow(window)
{
    if (!window)
        return;
    mKeyboard = window->setKeyboardGrabEnabled(true);
    mPointer = window->setMouseGrabEnabled(true);
    if (!mKeyboard || !mPointer)
        qCWarning(lcWindowServer) << "the input grab was refused: keyboard" << mKeyboard << "pointer"
                                  << mPointer;
}

InputGrab::~InputGrab()
{
    release();
}

void InputGrab::release()
{
    if (mWindow) {
        if (mKeyboard)
            mWindow->setKeyboardGrabEnabled(false);
        if (mPointer)
            mWindow->setMouseGrabEnabled(false);
    }
    mKeyboard = false;
    mPointer = false;
}

} // namespace platform
