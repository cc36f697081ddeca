#pragma once

#include "NetworkInteraction/RKAppPublishDelegate.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

#include <memory>

class QCheckBox;
class QLineEdit;
class QWidget;
class RKAccount;

// What the Sharing pane offers the settings views it shows.
class RKShareDelegate {
public:
    virtual ~RKShareDelegate() = default;
    // The window of the account list; sheets and questions attach to it.
    virtual QWidget *preferenceWindow() const = 0;
    // Shows a settings view (or the empty view) on the pane's right.
    virtual void loadView(QWidget *view) = 0;
    virtual void displayErrorMessage(const QString &message, const QString &title) = 0;
    virtual void refreshAccountName() = 0;
    // A view whose pending question the person answered lets the waiting action go on.
    virtual void handleAcceptActionWithContextInfo(const QVariantMap &context) = 0;
};

// The base of every service's settings view: the account shown, the flag that makes late answers of a
// sign-in harmless once the person left the account, and the common "open the uploaded page" check box.
class RKSitePrefCommonController : public QObject, public RKAppPublishDelegate {
    Q_OBJECT

public:
    explicit RKSitePrefCommonController(RKShareDelegate *shareDelegate, QObject *parent = nullptr);
    ~RKSitePrefCommonController() override;

    void setActiveAccount(const std::shared_ptr<RKAccount> &account) { mActiveAccount = account; }
    std::shared_ptr<RKAccount> getActiveAccount() const { return mActiveAccount; }
    QVariantMap *getActiveAccountInfo();

    // What the pane asks of a view.
    virtual void loadAccount(const std::shared_ptr<RKAccount> &account, QWidget *container);
    virtual void unloadAccount() {}
    virtual void reloadAccountData() {}
    virtual void readValuesFromFields() {}
    virtual void savePendingChanges() {}
    virtual void sheetDismissed() {}
    virtual bool areTasksPending() { return false; }
    virtual void handlePendingTasksWithContextInfo(const QVariantMap &) {}
    // Offered by the views with a Validate button.
    virtual void enableRevalidationControls(bool) {}
    virtual QWidget *view() const = 0;
    void setDiscardResponse(bool discard) { mDiscardResponse = discard; }
    bool discardResponse() const { return mDiscardResponse; }
    virtual int defaulURLPublishingValue() const { return 1; }

    void didEndWithInfo(const QVariantMap &, RKAccount *) override {}
    void didErrorOccured(const platform::Error &, RKAccount *) override {}
    void didErrorOccuredWhileUpload(const QVariantList &, const QVariantMap &, RKAccount *) override {}
    bool shouldCancelUpload() override { return false; }
    QWidget *getAppWindow() override;

    // The sign-in button of the views that sign in to a service: a validated account signs out, any other
    // signs in; the view's button follows.
    void authenticateAccount();
    virtual void signIn() {}
    virtual void signOut() {}
    virtual void updateUIForAccountStatus() {}

    // Shows the account's "OpenURLAfterPublishing" in the check box; subclasses show the rest.
    virtual void refreshUI();
    void openURLAfterPublishingAction();

protected:
    // Made by the subclass inside its view.
    void setOpenURLCheckBox(QCheckBox *box);
    // A field's label at the view's left, right-aligned to the fields, and a text field of the view.
    static void addFieldLabel(QWidget *view, const QString &key, int y, int width);
    static QLineEdit *addTextField(QWidget *view, const char *name, QRect frame);
    // The name typed for the shown account, shown in the pane's list at once.
    void renameActiveAccount(const QString &name);

    RKShareDelegate *mShareDelegate = nullptr;
    std::shared_ptr<RKAccount> mActiveAccount;
    bool mDiscardResponse = false;
    QPointer<QCheckBox> mOpenURLAfterPublishing;
};

// Posted by the publish flow after it changed an account's settings itself; the object is the account.
inline const QString kPublishPropertyChangedNotification =
    QStringLiteral("PublishPropertyChangedNotification");
// Posted by the pane while an account's name is edited in its list; the object is the shown view.
inline const QString kAccountNameChangedNotification = QStringLiteral("kAccountNameChangedNotification");
