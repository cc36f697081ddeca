#include "Platform/WindowServer/WindowReadyMark.h"

#include "Platform/WindowServer/WindowReadyMarkGrabs.h"
#include "Platform/WindowServer/XcbConnection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace platform {

namespace {

const char *const kReadyCountKey = "_ravikReadyCount"; // times the window became ready
const char *const kReadyShownKey = "_ravikReadyShown"; // whether the server holds the mark now
const char *const kFocusShownKey = "_ravikFocusShown"; // the focus rectangle the server holds

// Where the control with the keyboard focus lies in the window: the toolkit tells the input method
// where its focus item stands, in the window's own points. Empty when the window itself has the focus.
QRect focusRectangle(QWindow *window)
{
    QObject *focus = window->focusObject();
    if (!focus || focus->isWindowType())
        return {};
    const QInputMethod *input = QGuiApplication::inputMethod();
    return input->inputItemTransform().mapRect(input->inputItemRectangle()).toAlignedRect();
}

// Watches the windows' lives and the focus, and after each change, once the toolkit has handled what
// came with it, puts the mark on the one window that takes the input and takes it from the others.
class ReadyMarks : public QObject {
public:
    // The program's marks, made on the first call that asks for them.
    static ReadyMarks *shared(bool make)
    {
        static QPointer<ReadyMarks> marks;
        if (!marks && make && qGuiApp)
            marks = new ReadyMarks(qGuiApp);
        return marks;
    }

    void setGrab(QWindow *window, bool held)
    {
        mGrabs.removeAll(window);
        if (held)
            mGrabs.append(window);
        schedule();
    }

    void setArranging(QWindow *window, bool arranging)
    {
        mArranging.removeAll(window);
        if (arranging)
            mArranging.append(window);
        schedule();
    }

    void setTakesInput(bool take)
    {
        mTakesInput = take;
        schedule();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType())
            return false;
        auto *window = static_cast<QWindow *>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (window->type() == Qt::Popup) {
                mPopups.removeAll(window);
                mPopups.append(window);
            }
            schedule();
            break;
        case QEvent::Hide:
            mPopups.removeAll(window);
            schedule();
            break;
        case QEvent::Expose:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::ActivationChange:
        case QEvent::PlatformSurface:
            schedule();
            break;
        default:
            break;
        }
        return false;
    }

private:
    ReadyMarks(QGuiApplication *application) : QObject(application)
    {
        const auto *x11 = application->nativeInterface<QNativeInterface::QX11Application>();
        mConnection = x11 ? x11->connection() : nullptr;
        if (!mConnection)
            return;
        application->installEventFilter(this);
        connect(application, &QGuiApplication::focusWindowChanged, this, &ReadyMarks::schedule);
        const char *name = kWindowReadyProperty;
        XcbReply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(name)), name), nullptr));
        mAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        const char *focusName = kWindowFocusProperty;
        XcbReply<xcb_intern_atom_reply_t> focusAtom(xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(focusName)), focusName),
            nullptr));
        mFocusAtom = focusAtom ? focusAtom->atom : xcb_atom_t(XCB_ATOM_NONE);
        connect(application, &QGuiApplication::focusObjectChanged, this, &ReadyMarks::schedule);
    }

    void schedule()
    {
        if (mScheduled || !mConnection)
            return;
        mScheduled = true;
        // After the events of this turn: the expose and the focus a map brings come one after another.
        QTimer::singleShot(0, this, [this] { mark(); });
    }

    // The newest of the windows that is still on the screen.
    static QWindow *newestShown(QList<QPointer<QWindow>> &windows)
    {
        windows.removeAll(nullptr);
        for (auto it = windows.crbegin(); it != windows.crend(); ++it)
            if ((*it)->isVisible())
                return *it;
        return nullptr;
    }

    void mark()
    {
        mScheduled = false;
        if (mAtom == XCB_ATOM_NONE)
            return;
        // The layouts a show or a resize asked for are done before anyone is told the window is ready:
        // a control a test finds must stand where a click will find it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // The input goes to a grab first, then to the open pop-up, then to the window with the focus.
        QWindow *taker = mTakesInput ? newestShown(mGrabs) : nullptr;
        if (!taker && mTakesInput)
            taker = newestShown(mPopups);
        if (!taker && mTakesInput)
            taker = QGuiApplication::focusWindow();
        // A modal dialog takes the input from the windows it blocks, the one with the focus among them,
        // until the window manager gives it the focus.
        if (QWindow *modal = QGuiApplication::modalWindow();
            modal && taker && taker != modal && taker->type() != Qt::Popup && !mGrabs.contains(taker))
            taker = nullptr;
        mArranging.removeAll(nullptr);
        bool changed = false;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (!window->handle())
                continue;
            const bool ready =
                window == taker && window->isVisible() && window->isExposed() && !mArranging.contains(window);
            const auto id = xcb_window_t(window->winId());
            const QRect focus = ready ? focusRectangle(window) : QRect();
            if (window->property(kFocusShownKey).toRect() != focus ||
                !window->property(kFocusShownKey).isValid()) {
                window->setProperty(kFocusShownKey, focus);
                const quint32 rect[4] = {quint32(focus.x()), quint32(focus.y()), quint32(focus.width()),
                                         quint32(focus.height())};
                if (focus.isEmpty())
                    xcb_delete_property(mConnection, id, mFocusAtom);
                else
                    xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, id, mFocusAtom, XCB_ATOM_CARDINAL,
                                        32, 4, rect);
                changed = true;
            }
            if (window->property(kReadyShownKey).toBool() == ready)
                continue;
            window->setProperty(kReadyShownKey, ready);
            if (ready) {
                const quint32 count = window->property(kReadyCountKey).toUInt() + 1;
                window->setProperty(kReadyCountKey, count);
                xcb_change_property(mConnection, XCB_PROP_MODE_REPLACE, id, mAtom, XCB_ATOM_CARDINAL, 32, 1,
                                    &count);
            } else {
                xcb_delete_property(mConnection, id, mAtom);
            }
            changed = true;
        }
        if (changed)
            xcb_flush(mConnection);
    }

    xcb_connection_t *mConnection = nullptr;
    xcb_atom_t mAtom = XCB_ATOM_NONE;
    xcb_atom_t mFocusAtom = XCB_ATOM_NONE;
    bool mScheduled = false;
    bool mTakesInput = true;
    QList<QPointer<QWindow>> mPopups;
    QList<QPointer<QWindow>> mGrabs;
    QList<QPointer<QWindow>> mArranging;
};

} // namespace

void markWindowsReadyForInput()
{
    ReadyMarks::shared(true);
}

void setWindowArranging(QWindow *window, bool arranging)
{
    if (ReadyMarks *marks = ReadyMarks::shared(false); marks && window)
        marks->setArranging(window, arranging);
}

void setWindowsTakeInput(bool take)
{
    if (ReadyMarks *marks = ReadyMarks::shared(false))
        marks->setTakesInput(take);
}

void noteInputGrab(QWindow *window, bool held)
{
    if (ReadyMarks *marks = ReadyMarks::shared(false); marks && window)
        marks->setGrab(window, held);
}

} // namespace platform
