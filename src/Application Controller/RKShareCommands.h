#pragma once

#include "NetworkInteraction/RKPublishHost.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QMenu;
class RKMainMenu;
class RKMainUIController;

// The main window's Share menu: Send To (the applications of the Export preferences), the publishing
// accounts by site with their destinations, Mail and the configure item; and the sends behind it. Each send
// exports the selected documents into a folder of its own in this user's private temporary folder and hands
// exactly those files on: to the mail client through xdg-email, or to the application.
class RKShareCommands : public QObject, public RKPublishHost {
    Q_OBJECT

public:
    struct Owner {
        // The Sharing pane (true), with the account shown when one is given, or the Export pane.
        std::function<void(bool sharing, const RKAccount *account)> openPreferences;
        // The toolbar's publish item in its busy (true) or idle look.
        std::function<void(bool publishing)> setPublishing;
    };

    RKShareCommands(RKMainUIController *mainUIController, QWidget *window, Owner owner);
    ~RKShareCommands() override;

    void installIn(RKMainMenu &menu);
    // Refills the Share menu for the selection.
    void fillShareMenu(QMenu *menu);
    void fillSendToMenu(QMenu *menu);

    QList<std::shared_ptr<RKDocument>> selectedDocumentListInTheDocumentTray() const override;
    QWidget *publishWindow() const override { return mWindow; }
    int currentWindowLayout() const override;
    void setPublishing(bool publishing) override
    {
        if (mOwner.setPublishing)
            mOwner.setPublishing(publishing);
    }
    void shareThroughMail() override;
    void singleSignOnPublish(int tag) override;
    void openPreferenceSharing(RKAccount *account) override;
    // The selected images sent to an application of the Export preferences ({"ApplicationName",
    // "DefaultExportFormat"}).
    void sendToApplication(const QVariantMap &entry);

    // The desktop entry of the mail client the "MailClient" setting names (the desktop's own mail
    // application for 0); empty when it is not installed.
    static QString mailClientDesktopFile(qint64 mailClient, QString *shownName = nullptr);

private:
    struct Send;
    void startSend(int sendToType, qint64 format, const QString &application);
    void finishSend(const std::shared_ptr<Send> &send);
    void sendToMail(const std::shared_ptr<Send> &send);
    void attachDocumentsToApplication(const std::shared_ptr<Send> &send);

    RKMainUIController *mMainUIController;
    QPointer<QWidget> mWindow;
    Owner mOwner;
};
