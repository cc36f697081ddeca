#pragma once

#include "NetworkInteraction/RKSignInPrefUIController.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The settings view of a YouTube account: its name, the default privacy of uploads, copying and opening the
// uploaded page, and one button that signs in (in the desktop's browser) or out.
class RKYouTubePrefUIController : public RKSignInPrefUIController {
    Q_OBJECT

public:
    explicit RKYouTubePrefUIController(RKShareDelegate *shareDelegate, QObject *parent = nullptr);
    ~RKYouTubePrefUIController() override;

    QWidget *view() const override { return mAccountInfoView; }
    void loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container) override;
    void unloadAccount() override;
    void reloadAccountData() override;
    void refreshUI() override;

    void signIn() override;
    void signOut() override;
    void updateUIForAccountStatus() override;
    void enableAuthenticationControls(bool enable);

    void continueAuthentication() override;

    QPushButton *authorizeButton() const { return mAuthorizeButton; }
    QLineEdit *accountNameField() const { return mAccountNameField; }
    QButtonGroup *privacyButtons() const { return mAccountPrivacySettingsButton; }
    QCheckBox *copyToClipboard() const { return mCopyToClipBoard; }

    // Where the controls sit in the view, for the people who click them (and the tests that do).
    static constexpr int kViewWidth = 570;
    static constexpr int kViewHeight = 330;
    static constexpr QRect kAccountNameField{140, 10, 420, 26};
    static constexpr QRect kAuthorizeButton{140, 50, 140, 28};
    static constexpr QRect kStatusLabel{290, 50, 270, 28};
    static constexpr QRect kPrivacyPublic{140, 100, 420, 22};
    static constexpr QRect kPrivacyPrivate{140, 126, 420, 22};
    static constexpr QRect kPrivacyUnlisted{140, 152, 420, 22};
    static constexpr QRect kCopyToClipBoard{140, 190, 420, 22};
    static constexpr QRect kOpenURLAfterPublishing{140, 218, 420, 22};

private:
    void initializeAccountInfoView();
    void recieveSuccessResponseWithInfo(const QVariantMap &info) override;
    void recieveFailureResponseWithInfo(const platform::Error &error) override;
    QString defaultName() const;

    QPointer<QWidget> mAccountInfoView;
    QButtonGroup *mAccountPrivacySettingsButton = nullptr;
    QCheckBox *mCopyToClipBoard = nullptr;
    QLineEdit *mAccountNameField = nullptr;
    QPushButton *mAuthorizeButton = nullptr;
    QLabel *mStatusLabel = nullptr;
    QProgressBar *mAutenticationProgressIndicator = nullptr;
};
