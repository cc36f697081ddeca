/*
 * Declares a sign-in controller whose view holds two pages in one stacked widget, one for creating
 * an account and one for showing its details. The base class drives it through the overrides for
 * loading, unloading and reloading an account, and the outcome of a sign-in comes back through one
 * override taking a map of details or another taking an error. The pages and their controls are
 * kept as members and handed out through plain accessors.
 */
#pragma once

#include "NetworkInteraction/RKSignInPrefUIController.h"

#include <QPointer>
#include <QRect>

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;

// The settings view of a Flickr account: a creation page for an account not validated yet (its name, or
// the Flickr user name, Authorize and Done) and an information page for a validated one (the user's
// picture and name, the default image format, who may see the photos, copying the address, Validate).
class RKFlickrPrefUIController : public RKSignInPrefUIController {
    Q_OBJECT

public:
    explicit RKFlickrPrefUIController(RKShareDelegate *shareDelegate, QObject *parent = nullptr);
    ~RKFlickrPrefUIController() override;

    QWidget *view() const override;
    void loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container) override;
    void unloadAccount() override;
    void reloadAccountData() override;
    void enableRevalidationControls(bool enable) override;

    void authenticateAccount();
    void validateAccount();
    void finalizeAccountCreation();
    void enableAuthenticationControls(bool enable);
    void updateAccountPrivacySettingsWithValue(int value);

    void continueAuthentication() override;

    // The accessors from here to nameChoice() return the member as it stands: null until it has
    // been assigned, and still owned on this side, so a caller must not delete it.
    QWidget *creationPage() const { return mAccountCreationView; }
    QWidget *infoPage() const { return mAccountInfoView; }
    QPushButton *authorizeButton() const { return mAuthorizeButton; }
    QPushButton *doneButton() const { return mDoneButton; }
    QPushButton *validateButton() const { return mValidateButton; }
    QButtonGroup *privacyButtons() const { return mAccountPrivacySettingsButton; }
    QCheckBox *visibleToFamily() const { return mVisibleToFamily; }
    QCheckBox *visibleToFriends() const { return mVisibleToFriends; }
    QButtonGroup *nameChoice() const { return mAccountNameButton; }

    static constexpr int kViewWidth = 570;
    static constexpr int kViewHeight = 360;
    // The creation page's controls.
    static constexpr QRect kNameTyped{140, 10, 420, 22};
    // Starts 20 further right than kNameTyped but ends at the same x of 560 (160 + 400), as do
    // kNameUser (140 + 420) and kDoneButton (460 + 100). That leaves 10 of kViewWidth free on the
    // right.
    static constexpr QRect kNameField{160, 36, 400, 26};
    static constexpr QRect kNameUser{140, 68, 420, 22};
    static constexpr QRect kAuthorizeButton{140, 104, 140, 28};
    static constexpr QRect kDoneButton{460, 104, 100, 28};

private:
    void initializeAccountCreationView();
    void initializeAccountInfoView();
    void recieveSuccessResponseWithInfo(const QVariantMap &info) override;
    void recieveFailureResponseWithInfo(const platform::Error &error) override;
    void defaultAccountNameSelection(int tag);
    QString defaultName() const;

    // A QPointer turns null by itself when the stack is destroyed, so it can be tested. The plain
    // pointers below do not, and must not be followed once their widgets are gone.
    QPointer<QStackedWidget> mPages;
    QWidget *mAccountCreationView = nullptr;
    QWidget *mAccountInfoView = nullptr;
    QPushButton *mAuthorizeButton = nullptr;
    QPushButton *mDoneButton = nullptr;
    QLabel *mRightTickMark = nullptr;
    QLineEdit *mDefaultAccountNameField = nullptr;
    QButtonGroup *mAccountNameButton = nullptr;
    QLabel *mUserPhoto = nullptr;
    QLabel *mUserNameField = nullptr;
    QPushButton *mValidateButton = nullptr;
    QComboBox *mDefaultImageFormat = nullptr;
    QButtonGroup *mAccountPrivacySettingsButton = nullptr;
    QCheckBox *mVisibleToFamily = nullptr;
    QCheckBox *mVisibleToFriends = nullptr;
    QCheckBox *mCopyToClipBoard = nullptr;
    QProgressBar *mAutenticationProgressIndicator = nullptr;
    QProgressBar *mValidateProgressIndicator = nullptr;
    bool validateAccountRunning = false;
};
