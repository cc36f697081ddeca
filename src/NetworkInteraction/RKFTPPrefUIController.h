/*
 * Lays out a fixed-size settings view as compile-time rectangles and declares the controller that
 * fills it from an account. The account arrives through loadAccount and leaves through
 * unloadAccount, while the outcome of account work comes back through didEndWithInfo or
 * didErrorOccured. Both directions share one set of control pointers, which start null.
 */
#pragma once

#include "NetworkInteraction/RKSitePrefCommonController.h"

#include <QPointer>
#include <QRect>
#include <QWidget>

// Forward declarations suffice because only pointers to these classes are held here. QRect and
// QPointer need their full headers, since the constants and the view member are defined in the
// class itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class RKFTPBrowserController;

// The settings view of one FTP or SFTP account: name, server, port, user name and password with Validate,
// the destination folders (typed or picked in the remote folder browser), the image format of uploads,
// copying and the web address of uploaded files with an example.
class RKFTPPrefUIController : public RKSitePrefCommonController {
    Q_OBJECT

public:
    // With a parent, Qt deletes the controller together with that parent; with the default null,
    // whoever creates it has to delete it.
    explicit RKFTPPrefUIController(RKShareDelegate *shareDelegate, QObject *parent = nullptr);
    ~RKFTPPrefUIController() override;

    // The QPointer converts to a plain pointer, so callers get null before a view is set and again
    // once the widget has been destroyed.
    QWidget *view() const override { return mFTPView; }
    int defaulURLPublishingValue() const override { return 0; }

    void loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container) override;
    void unloadAccount() override;
    void reloadAccountData() override;
    void readValuesFromFields() override;
    void savePendingChanges() override;
    bool areTasksPending() override;
    void handlePendingTasksWithContextInfo(const QVariantMap &context) override;
    void enableRevalidationControls(bool enable) override;
    void refreshUI() override;

    // The sender is a plain pointer that carries no share of ownership, unlike the shared_ptr
    // handed to loadAccount.
    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

    void authhenticate();
    void displayFTPBrowser();
    void addPath();
    void removePathFromTableview(int row);
    void continueAuthentication();
    void cancelAuthentication();
    RKFTPBrowserController *browserController() const { return mBrowserController; }

    // Where the controls sit in the view, for the people who click them (and the tests that do).
    static constexpr int kViewWidth = 570;
    static constexpr int kViewHeight = 520;
    // Controls start at x 140, and the wide ones end at 140 + 420 = 560, which leaves 10 of the
    // 570 wide view. The rows down to the Validate button are 35 apart.
    static constexpr QRect kAccountNameField{140, 10, 420, 26};
    static constexpr QRect kServerURLField{140, 45, 420, 26};
    static constexpr QRect kPortNumberField{140, 80, 80, 26};
    static constexpr QRect kUserNameField{140, 115, 420, 26};
    static constexpr QRect kPasswordField{140, 150, 420, 26};
    static constexpr QRect kAuthenticateButton{140, 185, 110, 28};
    static constexpr QRect kPathTable{140, 225, 420, 90};
    // The text field and two buttons share one row with gaps of 6: 140 + 240 = 380, then 386 + 80
    // = 466, then 472 + 88 = 560. Widening one means moving those to its right.
    static constexpr QRect kPathTextField{140, 322, 240, 26};
    static constexpr QRect kAddPathButton{386, 322, 80, 26};
    static constexpr QRect kShowBrowserButton{472, 322, 88, 26};
    static constexpr QRect kImageFormatPopup{140, 357, 120, 26};
    static constexpr QRect kCopyToClipboardStateButton{140, 390, 200, 22};
    static constexpr QRect kAppendPathsStateButton{350, 390, 210, 22};
    static constexpr QRect kWebAddressField{140, 418, 420, 26};
    static constexpr QRect kExampleURLField{140, 450, 420, 22};
    // The lowest control ends at 478 + 22 = 500, inside the height of 520; a further row needs a
    // larger kViewHeight.
    static constexpr QRect kOpenURLAfterPublishingButton{140, 478, 420, 22};

protected:
    bool isFTP() const;

private:
    void initializeAccountInfoView();
    void validateControls(bool on);
    void updateValidateButton();
    void updateWebURLExampleWithAppendPathsState(int state);
    void readWebAddress();
    QString defaultName() const;
    void showAccountName();
    void reloadPathTable();
    void showValidated(bool validated);

    // Shown inside the pane, which may be gone first.
    QPointer<QWidget> mFTPView;
    // Plain pointers do not turn null when their widgets are destroyed, as the QPointer above
    // does.
    QProgressBar *mAuthenticateProgressIndicator = nullptr;
    QLabel *mAuthenticatedImageView = nullptr;
    QLineEdit *mAccountNameField = nullptr;
    QLineEdit *mUserNameField = nullptr;
    QLineEdit *mPasswordField = nullptr;
    QLineEdit *mServerURLField = nullptr;
    QLineEdit *mPortNumberField = nullptr;
    QLineEdit *mWebAddressField = nullptr;
    QCheckBox *mCopyToClipboardStateButton = nullptr;
    QCheckBox *mAppendPathsStateButton = nullptr;
    QLabel *mExampleURLField = nullptr;
    QComboBox *mImageFormatPopup = nullptr;
    QPushButton *mAuthenticateButton = nullptr;
    QLineEdit *mPathTextField = nullptr;
    QPushButton *mShowBrowserButton = nullptr;
    QPushButton *mAddPathButton = nullptr;
    QTableWidget *mPathTableView = nullptr;
    RKFTPBrowserController *mBrowserController = nullptr;
    QVariantMap contextInfo;
    bool mFilling = false;
};
