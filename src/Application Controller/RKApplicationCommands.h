#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QAction;
class QWidget;
class RKMainMenu;

// The commands that touch no document: preferences, About, the check for updates, What's New, rating, hiding,
// bringing the main window forward, the window's own commands, help and support, telling a friend and the
// maker's web site, and the link to the phone. The windows these open belong to other parts of the program;
// each hands its opener in, and until then its item stays disabled.
class RKApplicationCommands : public QObject {
    Q_OBJECT

public:
    using Opener = std::function<void()>;
    // Where addresses go (a browser, the mail program); replaceable in tests.
    using UrlOpener = std::function<bool(const QString &address)>;

    explicit RKApplicationCommands(QWidget *window);

    void installIn(RKMainMenu &menu);

    void setPreferencePanelOpener(Opener opener) { mShowPreferencePanel = std::move(opener); }
    void setAboutOpener(Opener opener) { mShowAbout = std::move(opener); }
    void setWhatsNewOpener(Opener opener) { mWhatsNew = std::move(opener); }
    void setRateAndReviewOpener(Opener opener) { mRateAndReview = std::move(opener); }
    void setShowRavik(Opener opener) { mShowRavik = std::move(opener); }
    void setHideApplication(Opener opener) { mHide = std::move(opener); }
    // "Check for Updates…", enabled while canCheck answers true.
    void setUpdateChecker(Opener opener, std::function<bool()> canCheck)
    {
        mCheckForUpdates = std::move(opener);
        mCanCheckForUpdates = std::move(canCheck);
    }
    void setUrlOpener(UrlOpener opener) { mOpenUrl = std::move(opener); }

    void displayHelp();
    void contactSupport();
    void showAcknowledgements();
    void tellAFriend();
    void brightfoldSite();
    // Turns the link that receives pictures and movies from a phone on or off, with the item's check mark.
    void publishCompanionService(QAction *item);

    // The mail address of a message to nobody with the subject and paragraphs, each paragraph followed
    // by two carriage returns.
    static QString tellAFriendAddress(const QString &subject, const QStringList &paragraphs);
    static QString supportAddress(const QString &address, const QString &subject);

private:
    bool open(const QString &address) const;

    QPointer<QWidget> mWindow;
    Opener mShowPreferencePanel;
    Opener mShowAbout;
    Opener mWhatsNew;
    Opener mRateAndReview;
    Opener mShowRavik;
    Opener mHide;
    Opener mCheckForUpdates;
    std::function<bool()> mCanCheckForUpdates;
    UrlOpener mOpenUrl;
};
