#pragma once

#include "Application Controller/RKLaunchTriggerHandler.h"
#include "Platform/Text/AttributedString.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

class QWindow;

namespace platform {
class UserDefaults;
}

// The What's New window shown after a first launch and after an upgrade: the new features, each with one
// phrase emphasised, and a button that dismisses it. After the very first launch's window is dismissed the
// maker's thank-you page opens once in the browser.
//
// Made by the launch-time chain (didTriggerAppLaunch) or by the What's New menu command
// (showWhatsNewWithCompletionCallback); each controller shows its window once. Main thread only.
class RKWhatsNewController : public QObject, public RKLaunchTriggerInterface {
    Q_OBJECT

public:
    // Opens a web address in the user's browser.
    using UrlOpener = std::function<bool(const QUrl &address)>;

    // launchType is this process's (RKAppStatus::LaunchType).
    RKWhatsNewController(platform::UserDefaults &defaults, uint64_t launchType);
    ~RKWhatsNewController() override;

    void didTriggerAppLaunch(std::function<void()> completion) override;
    void showWhatsNewWithCompletionCallback(std::function<void()> completion);
    // Shown so that it goes as soon as another window of the program becomes active.
    void showWhatsNew();
    // Shown until its button is pressed.
    void showWhatsNewWithoutResignBehavior();
    void gotIt();
    // The person asked for the maker's thank-you page: it opens, and the window goes.
    void visitThankYouPage();

    // The styled text of a row: the feature, its emphasised phrase larger and darker.
    platform::AttributedString attributedStringAtIndex(int row) const;
    // The height a row needs at the table's usable width.
    double heightOfRow(int row) const;

    // Null until the window has been shown.
    QDialog *whatsNewWindow() const { return mWhatsNewWindow; }
    QTableWidget *featureListView() const { return mFeatureListView; }
    const QStringList &featureList() const { return mFeatureList; }

    // The thank-you page with its query; only the page for a null identifier.
    static QUrl thankYouAddress(const QString &machineIdentifier, int appType, const QString &version,
                                const QString &language);
    // What stands for this machine in the thank-you page's address: derived from the machine's serial (or
    // machine id) for this program only, so the id itself never leaves the machine; null without one.
    static QString applicationMachineIdentifier(const QString &serialNumber);

    // Where addresses go; the desktop's default handler unless replaced (tests).
    static void setUrlOpener(UrlOpener opener);

private:
    void buildWindow();
    void configureUI();
    void showWindow(bool dismissOnResign);
    void appEnabledStateDidChange();
    void focusWindowDidChange(QWindow *window);
    void stopObserving();
    void thankUser();
    void markCompletion();
    double usableWidth() const;

    platform::UserDefaults &mDefaults;
    uint64_t mLaunchType;
    QStringList mFeatureList;
    QStringList mFeatureListHighlight;
    QPointer<QDialog> mWhatsNewWindow;
    QPointer<QTableWidget> mFeatureListView;
    QPointer<QPushButton> mWhatsNewButton;
    QPointer<QPushButton> mThankYouButton;
    QPointer<QLabel> mWhatsNewTitle;
    std::function<void()> mCompletion;
    QMetaObject::Connection mFocusConnection;
    bool mShown = false;
    bool mDismissed = false;
};

inline const QString kDidVisitWhatsNew = QStringLiteral("DidVisitWhatsNew");
