#pragma once

#include "NetworkInteraction/RKSitePrefCommonController.h"

#include <QVariantMap>
#include <QWidget>

#include <map>
#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class RKAccount;

// The Sharing pane of the preferences: the publishing accounts in registry order, a menu that adds one per
// service, renaming in the list, removal after a question, and the settings view of the selected account on
// the right. Leaving an account whose view still has a question pending waits for the answer.
class RKPreferenceShareController : public QWidget, public RKShareDelegate {
    Q_OBJECT

public:
    explicit RKPreferenceShareController(QWidget *parent = nullptr);
    ~RKPreferenceShareController() override;

    // True when a pending question holds the switch to another pane or the closing of the window; the
    // answer then lets it go on through proceedWith().
    bool displayDeleteAlertSheetIfAuthenticationInProgressWithContext(const QVariantMap &context);
    void savePendingChanges();
    void updateSharingUI();
    void switchToAccount(const RKAccount *account);
    bool isAccountExistsWithSiteId(const QString &siteId) const;
    // 0 signing in, not validated; 1 signing in, validated; 2 not validated; 3 validated (or no account).
    int isAuthenticationInProgress() const;

    QWidget *preferenceWindow() const override { return window(); }
    void loadView(QWidget *view) override;
    void displayErrorMessage(const QString &message, const QString &title) override;
    void refreshAccountName() override;
    void handleAcceptActionWithContextInfo(const QVariantMap &context) override;

    QListWidget *accountsTableView() const { return mAccountsTableView; }
    QMenu *siteListMenu() const { return mSiteListMenu; }
    RKSitePrefCommonController *activeUIController() const { return mActiveUIController; }
    RKSitePrefCommonController *settingsViewForSite(const QString &siteId) const;

    // The add-account menu's tags.
    enum SiteTag {
        kFTPTag = 1,
        kSFTPTag = 2,
        kFlickrTag = 3,
        kYouTubeTag = 4,
        kEvernoteTag = 5,
        kTumblrTag = 6,
        kDropboxTag = 7,
        kGoogleDriveTag = 13
    };
    void addNewAccount(int tag);
    void deleteAccount();

signals:
    // A pane switch or the closing ("windowClose") that waited on a question may go on.
    void proceedWith(const QString &lastSelectedItem);

private:
    void reloadList();
    void loadActiveAccount();
    void selectRow(int row);
    void rowChanged(int row);
    void deleteAccountAndUpdate();
    void cancelValidation();
    bool validateMenuItem(int tag) const;
    std::shared_ptr<RKAccount> selectedAccount() const;
    // Leaving the selected account for the action: true when the action has to wait for an answer.
    bool leaveSelectedAccount(const QVariantMap &context);

    QListWidget *mAccountsTableView = nullptr;
    QLabel *mEmptyWizard = nullptr;
    QWidget *mContainerView = nullptr;
    QPushButton *mAddAccountButton = nullptr;
    QPushButton *mRemoveAccountButton = nullptr;
    QMenu *mSiteListMenu = nullptr;
    RKSitePrefCommonController *mActiveUIController = nullptr;
    std::map<QString, RKSitePrefCommonController *> mSettingsViews;
    int clickedRow = -1;
    int mShownRow = -1;
    bool mChangingRow = false;
};

inline const QString kShouldNotListAccounts = QStringLiteral("ShouldNotListAccounts");
