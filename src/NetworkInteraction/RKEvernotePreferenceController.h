#pragma once

#include "NetworkInteraction/RKProxyClient.h"
#include "NetworkInteraction/RKSitePrefCommonController.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The settings view of the accounts of the services reached through sharing plug-ins: the account's name,
// copying the upload's address, opening the uploaded page, and one button that signs in or out (with a
// spinner while signing in). The sign-in itself is the plug-in's. One class serves every such service;
// the services differ in the values below and in whether the connection is probed first.
class RKEvernotePreferenceController : public RKSitePrefCommonController, public RKProxyClientDelegate {
    Q_OBJECT

public:
    RKEvernotePreferenceController(const QString &siteId, RKShareDelegate *shareDelegate,
                                   QObject *parent = nullptr);
    ~RKEvernotePreferenceController() override;

    QWidget *view() const override { return mAccountsView; }
    QString siteId() const { return mSiteId; }
    QString defaulAccountName() const;
    int copyToClipboardDefaultvalue() const;
    int defaulURLPublishingValue() const override;
    bool shouldShowAlertForLinkSharing() const;

    void loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container) override;
    void unloadAccount() override;
    void refreshUI() override;
    // The account as it is now (its service may have signed it out meanwhile), unless it is signing in.
    void reloadAccountData() override;
    void sheetDismissed() override { resetAuthenticationAndProgressButton(); }
    void initializeAccountInfoView(const QVariantMap &info);
    void resetAuthenticationAndProgressButton();

    void signIn() override;
    void signOut() override;
    void updateUIForAccountStatus() override;
    void showProgresss(bool busy);
    void copyURLToClipBoard();
    void textDidChange();
    void textDidEndEditing();

    // The proxy probe.
    void performProcedure() override { continueAuthentication(); }
    void cancelProcedure() override { cancelAuthentication(); }
    QWidget *getAppWindow() override { return RKSitePrefCommonController::getAppWindow(); }
    void continueAuthentication();
    void cancelAuthentication();

    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

    // Where the controls sit in the view, for the people who click them (and the tests that do).
    static constexpr int kViewWidth = 570;
    static constexpr int kViewHeight = 520;
    static constexpr QRect kAccountNameField{140, 10, 420, 26};
    static constexpr QRect kAuthorizeButton{140, 45, 130, 28};
    static constexpr QRect kProgressIndicator{280, 50, 80, 18};
    static constexpr QRect kCopyToClipBoardBox{140, 85, 420, 24};
    static constexpr QRect kOpenURLBox{140, 115, 420, 24};

    QLineEdit *accountNameField() const { return mAccountNameField; }
    QPushButton *authorizeButton() const { return mAuthorizeButton; }
    QCheckBox *copyToClipBoardBox() const { return mCopyToClipBoard; }

private:
    void unloadProxyDetails();

    QString mSiteId;
    QWidget *mAccountsView = nullptr;
    QLineEdit *mAccountNameField = nullptr;
    QPushButton *mAuthorizeButton = nullptr;
    QProgressBar *mAutenticationProgressIndicator = nullptr;
    QCheckBox *mCopyToClipBoard = nullptr;
    std::unique_ptr<RKProxyClient> mProxyClient;
};
