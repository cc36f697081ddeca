// Key events as their window receives them, with the main application's key filter in front of normal
// dispatch as the application object has it.
#include "Application Controller/RKKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Notes each key it hears under its name: releases as the name, presses with " down".
class Listener : public QWidget {
public:
    Listener(const QString &name, QStringList &heard, QWidget *parent = nullptr, Qt::WindowFlags flags = {})
        : QWidget(parent, flags), mName(name), mHeard(heard)
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        mHeard.append(mName + QStringLiteral(" down"));
        event->accept();
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        mHeard.append(mName);
        event->accept();
    }

private:
    QString mName;
    QStringList &mHeard;
};

// Runs the filter on every key event a window receives, before the window dispatches it.
class FilterInFront : public QObject {
public:
    explicit FilterInFront(RKKeyFilter &filter) : mFilter(filter) { qApp->installEventFilter(this); }
    ~FilterInFront() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            watched->isWindowType())
            return mFilter.filterKeyEvent(watched, event);
        return false;
    }

private:
    RKKeyFilter &mFilter;
};

} // namespace

// The capture overlay over the main window, which the filter knows by its class name.
class RKTransparentWindow : public Listener {
    Q_OBJECT

public:
    RKTransparentWindow(QStringList &heard, QWidget *mainWindow)
        : Listener(QStringLiteral("overlay"), heard, mainWindow, Qt::Window)
    {
    }
};

TEST(KeyFilter, ACtrlSpaceReleaseReachesTheFocusedControlFirstThenTheOverlayAndNeitherTwice)
{
    QStringList heard;
    QWidget window;
    Listener control(QStringLiteral("control"), heard, &window);
    control.setFocus();
    window.show();
    RKTransparentWindow overlay(heard, &window);
    RKKeyFilter filter([](QObject *receiver, QEvent *event) { qApp->notify(receiver, event); });
    filter.setAppWindow(&window);
    FilterInFront inFront(filter);
    ASSERT_EQ(window.focusWidget(), &control);

    struct Case {
        const char *name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool overlayUp;
        // The window the event comes to: the overlay's when it has the keys itself.
        bool toOverlay;
        QStringList expected;
    };
    const Case cases[] = {
        {"Ctrl+Space released over the overlay",
         QEvent::KeyRelease,
         Qt::Key_Space,
         Qt::ControlModifier,
         true,
         false,
         {QStringLiteral("control"), QStringLiteral("overlay")}},
        {"Ctrl+Space released without an overlay",
         QEvent::KeyRelease,
         Qt::Key_Space,
         Qt::ControlModifier,
         false,
         false,
         {QStringLiteral("control")}},
        {"Space released over the overlay",
         QEvent::KeyRelease,
         Qt::Key_Space,
         Qt::NoModifier,
         true,
         false,
         {QStringLiteral("overlay")}},
        {"Ctrl+Space pressed over the overlay",
         QEvent::KeyPress,
         Qt::Key_Space,
         Qt::ControlModifier,
         true,
         false,
         {QStringLiteral("overlay down")}},
        {"Ctrl+A released over the overlay",
         QEvent::KeyRelease,
         Qt::Key_A,
         Qt::ControlModifier,
         true,
         false,
         {QStringLiteral("overlay"), QStringLiteral("control")}},
        {"Ctrl+Space released in the overlay that has the keys",
         QEvent::KeyRelease,
         Qt::Key_Space,
         Qt::ControlModifier,
         true,
         true,
         {QStringLiteral("overlay")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        overlay.setVisible(c.overlayUp);
        heard.clear();
        QKeyEvent key(c.type, c.key, c.modifiers);
        QWindow *receiver = c.toOverlay ? overlay.windowHandle() : window.windowHandle();
        ASSERT_TRUE(receiver);
        QCoreApplication::sendEvent(receiver, &key);
        EXPECT_EQ(heard, c.expected);
    }
}

// The filter asks the helper over the link whether a timed capture counts down, and the wait for the answer
// serves events: a confirmation closed by this very key (its deletion pending) is deleted then, and the rest
// of the dispatch must not reach its window.
TEST(KeyFilter, AWindowDeletedWhileTheHelperIsAskedGetsNothingMoreOfTheKey)
{
    const struct {
        const char *name;
        bool deletedMeanwhile;
        bool consumed;
    } cases[] = {
        {"the window stays", false, false},
        {"the window is deleted meanwhile", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *confirmation = new QWidget;
        confirmation->show();
        QWindow *receiver = confirmation->windowHandle();
        ASSERT_TRUE(receiver);
        RKKeyFilter filter([](QObject *target, QEvent *event) { qApp->notify(target, event); });
        RKKeyFilter::KeyRouting routing;
        routing.isTimedCaptureInProgress = [&] {
            if (c.deletedMeanwhile) {
                delete confirmation;
                confirmation = nullptr;
            }
            return false;
        };
        filter.setKeyRouting(routing);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        EXPECT_EQ(filter.filterKeyEvent(receiver, &release), c.consumed);
        delete confirmation;
    }
}

#include "KeyFilterTest.moc"
