#include "Application Controller/RKKeyFilter.h"

#include "Engine/RKEvent.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {

constexpr int kKeypadEnterKeyCode = 76;

// Windows are matched by class name; the first in list order wins.
QWidget *firstWidgetOfClass(const QList<QWidget *> &widgets, const char *className)
{
    for (QWidget *widget : widgets)
        if (qstrcmp(widget->metaObject()->className(), className) == 0)
            return widget;
    return nullptr;
}

// The control that has the keys in the window the event came to.
QWidget *focusedControlOf(QObject *window)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == window)
            return top->focusWidget() ? top->focusWidget() : top;
    return nullptr;
}

} // namespace

bool RKKeyFilter::filterKeyEvent(QObject *window, QEvent *event)
{
    // Asking the helper whether a timed capture counts down waits for its answer and serves events
    // meanwhile: a window deleted by then (a confirmation this very key closed) must not get the event.
    const QPointer<QObject> alive(window);
    const bool consumed = route(window, event);
    return consumed || !alive;
}

bool RKKeyFilter::route(QObject *window, QEvent *event)
{
    const auto *key = static_cast<QKeyEvent *>(event);
    const int keyCode = RKEvent::keyCodeForQtKey(key->key());
    const uint64_t flags = RKEvent::modifierFlagsForQt(int(key->modifiers()));
    // The focused control hears a Ctrl+Space release before anyone else; normal dispatch would bring it
    // there a second time, so from here on the event goes nowhere else the normal way.
    QWidget *heardFirst = nullptr;
    if (event->type() == QEvent::KeyRelease && keyCode == kSpaceKeyCode && (flags & kCommandKeyMask)) {
        heardFirst = focusedControlOf(window);
        if (heardFirst)
            mDeliver(heardFirst, event);
    }
    const bool delivered = heardFirst != nullptr;
    const uint64_t supportChord = kCommandKeyMask | kAlternateKeyMask | kControlKeyMask;
    if (event->type() == QEvent::KeyPress && keyCode == kLetterIKeyCode &&
        (flags & supportChord) == supportChord) {
        if (mKeyRouting.copyInfo)
            mKeyRouting.copyInfo();
        return false;
    }
    if (QApplication::activeModalWidget())
        return delivered;
    if (mKeyRouting.isTimedCaptureInProgress &&
        (keyCode == kEscapeKeyCode || keyCode == kReturnKeyCode || keyCode == kKeypadEnterKeyCode) &&
        mKeyRouting.isTimedCaptureInProgress()) {
        if (mKeyRouting.handleEvent)
            mKeyRouting.handleEvent(keyCode);
        if (QWidget *countdown = firstWidgetOfClass(QApplication::topLevelWidgets(), "RKWindow"))
            mDeliver(countdown, event);
        return false;
    }
    if (!mAppWindow)
        return delivered;
    QList<QWidget *> children;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget != mAppWindow && widget->isVisible() && widget->parentWidget() == mAppWindow)
            children.append(widget);
    QWidget *overlay = firstWidgetOfClass(children, "RKTransparentWindow");
    if (!overlay)
        return delivered;
    // An overlay that had the keys itself has heard the release already.
    if (!delivered || (heardFirst != overlay && !overlay->isAncestorOf(heardFirst)))
        mDeliver(overlay, event);
    // The overlay alone moves with the arrows and takes the space bar.
    return delivered || keyCode == kLeftArrowKeyCode || keyCode == kRightArrowKeyCode ||
           keyCode == kUpArrowKeyCode || keyCode == kDownArrowKeyCode || keyCode == kSpaceKeyCode;
}
