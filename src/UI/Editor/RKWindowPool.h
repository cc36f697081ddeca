#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class QWindow;

// The application's own top-level windows, learnt as they become active and forgotten as they close, so
// that the whole application can leave the screen while a recording runs and come back when it ends.
// While paused (a capture or the recording interface is active, as the application status bits say)
// window events change nothing.
//
// Windows are recognised by role: the main window by its class PolishedWindow; the preferences and licence
// windows by the dynamic property kWindowDelegateClassProperty naming their controller class
// (RKPreferenceController, RKEulaController), whose controllers hide and show them themselves.
// Main thread only.
class RKWindowPool : public QObject {
    Q_OBJECT

public:
    static RKWindowPool *sharedWindowPool();

    void hideAllWindows();
    void unHideAllWindows();
    // Whether the windows are hidden (for a recording) and not shown again yet.
    bool windowsHidden() const { return mWindowsHidden; }
    // Forgets the window when it is tracked and not visible; works while paused too.
    void removeWindow(QWidget *window);
    void setPaused(bool paused) { mIsPaused = paused; }
    bool isPaused() const { return mIsPaused; }

    // The helper program tracks and pauses like the application but never hides or shows windows.
    void setHidesWindows(bool hidesWindows) { mHidesWindows = hidesWindows; }

    // The tracked windows, in the order they were first activated.
    QList<QWidget *> windows() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RKWindowPool();

    void windowDidBecomeKey(QWidget *window);
    void windowWillClose(QWidget *window);
    void windowDidResignKey(QWidget *window);
    qsizetype indexOf(const QWidget *window) const;
    void forget(qsizetype index);

    // Entries hold the window under kWindowKey.
    QList<QVariantMap> mWindowList;
    bool mIsPaused = false;
    bool mHidesWindows = true;
    // Between a hide and the next show.
    bool mWindowsHidden = false;
    QPointer<QWidget> mKeyWindow;
};

inline const QString kWindowKey = QStringLiteral("WindowKey");
inline const char *const kWindowDelegateClassProperty = "RKWindowDelegateClass";
