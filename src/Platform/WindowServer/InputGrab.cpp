#include "Platform/WindowServer/InputGrab.h"

#include "Platform/WindowServer/WindowReadyMarkGrabs.h"
#include "Platform/WindowServer/WindowServerLogging.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> gKeyboardGrabs{0};
} // namespace

bool InputGrab::keyboardHeldByThisProgram()
{
    return gKeyboardGrabs.load() > 0;
}

InputGrab::InputGrab(QWindow *window) : mWindow(window)
{
    if (!window)
        return;
    mKeyboard = window->setKeyboardGrabEnabled(true);
    if (mKeyboard)
        ++gKeyboardGrabs;
    mPointer = window->setMouseGrabEnabled(true);
    if (!mKeyboard || !mPointer)
        qCWarning(lcWindowServer) << "the input grab was refused: keyboard" << mKeyboard << "pointer"
                                  << mPointer;
    noteInputGrab(window, mKeyboard && mPointer);
}

InputGrab::~InputGrab()
{
    release();
}

void InputGrab::release()
{
    if (mWindow) {
        if (mKeyboard || mPointer)
            noteInputGrab(mWindow, false);
        if (mKeyboard)
            mWindow->setKeyboardGrabEnabled(false);
        if (mPointer)
            mWindow->setMouseGrabEnabled(false);
    }
    if (mKeyboard)
        --gKeyboardGrabs;
    mKeyboard = false;
    mPointer = false;
}

} // namespace platform
