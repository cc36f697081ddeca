#pragma once

#include "NetworkInteraction/RKAppPublishDelegate.h"
#include "NetworkInteraction/RKCommonPublishUIController.h"
#include "NetworkInteraction/RKProxyClient.h"
#include "NetworkInteraction/RKUploadErrorDisplayController.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QDialog;
class QPushButton;
class QMenu;
class QDialog;
class RKAccount;
class RKDocument;
class RKPublishHost;

// The one publishing controller: the share menu of accounts and their destinations, and the road of one
// publish from the choice to the recorded share history. Images are exported into a folder of this user's
// own for this publish only, removed when it ends; the account uploads them; what reached the service is
// recorded (share code in `Export`, address in `UploadURL`) also when other items failed. Main thread only.
class RKPublishController : public QObject,
                            public RKAppPublishDelegate,
                            public RKProxyClientDelegate,
                            public RKPublishControllerDelegate {
    Q_OBJECT

public:
    // The menu's tags.
    static constexpr int kCancelUploadTag = 1000000;
    static constexpr int kConfigureTag = -1;
    static constexpr int kCustomizeTag = -2;
    static constexpr int kNoDestinationTag = -3;
    static constexpr int kNoAccountTag = -4;
    static constexpr int32_t kPublishingStatus = 256;

    static RKPublishController *sharedPublishController();

    void setMainUIController(RKPublishHost *host) { mMainUIController = host; }
    RKPublishHost *mainUIController() const { return mMainUIController; }

    // Empties and refills the quick-publish menu: every validated account that takes the selection, Mail,
    // and the configure item; while a publish runs only its cancel item.
    void getQuickPublishMenu(QMenu *menu);
    // An account's destinations, its customise entry where its site has a sheet of its own.
    QMenu *fetchSubMenuForAccount(const std::shared_ptr<RKAccount> &account, bool needsCustomization,
                                  QWidget *parent = nullptr);
    bool validateMenuItem(const QAction *item) const;
    void selectAccount(const QAction *item);

    // The items of the selection the account's site takes.
    QList<QVariantMap> getPublishListForAccount(const RKAccount &account) const;
    static QVariantMap getPublishItemFormatFromDocument(const std::shared_ptr<RKDocument> &document);
    void quickPublishToAccount(const std::shared_ptr<RKAccount> &account, const QList<QVariantMap> &items,
                               int locationIndex);
    // The site's own publish sheet over the main window, for the items; the quick publish to the first
    // destination where the site has no sheet.
    void loadPublishUIforAccount(const std::shared_ptr<RKAccount> &account, const QList<QVariantMap> &items);
    RKCommonPublishUIController *activeShareUIController() const { return mActiveShareUIController.get(); }
    QDialog *customPublishWindow() const;
    void cancelUpload();
    bool isPublishing() const;
    // A quit asked for while a publish runs: the question over the main window. Its "Quit" ends the
    // publish (cancelPublishBeforeQuitting) and calls quit; its "Cancel" leaves the upload going.
    void putConfirmationSheetBeforeQuitting(std::function<void()> quit);
    // Ends a running publish for good before the program ends: the upload stops and lets go of its
    // connection and files, the exports are removed.
    void cancelPublishBeforeQuitting();
    // The share code a site's uploads are recorded under; 0 for none.
    static int shareCodeForSite(const QString &site);
    // Where this publish's exports are (empty while none runs).
    QString exportFolder() const { return mExportFolder; }
    // The error sheet of the last partly failed upload.
    RKUploadErrorDisplayController *errorDisplayController() const
    {
        return mPublishErrorDisplayController.get();
    }

    // The account's callbacks.
    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;
    void didErrorOccuredWhileUpload(const QVariantList &errorDetails, const QVariantMap &succeeded,
                                    RKAccount *sender) override;
    bool shouldCancelUpload() override { return mShouldCancelUpload; }
    QWidget *getAppWindow() override;

    // The probe's answers.
    void performProcedure() override;
    void cancelProcedure() override;

    // The sheets' calls: Publish off while a sheet fetches; a failure closes the sheet and is told.
    void preprocessingStarted() override;
    void preprocessingTerminated() override;
    void displayErrorMessage(const QString &message, const QString &title) override;

signals:
    // A publish ended (completed, failed or cancelled).
    void publishEnded();

private:
    RKPublishController() = default;

    void handlePublishWithTOSForSite(const QString &site);
    void publishSelectedItems();
    void continuePublish();
    void handlePublish(const QList<QVariantMap> &items, const QVariantList &exportFailures);
    void updateSharedDocument(const QVariantMap &result);
    void endPublish();
    void showItemErrors(QVariantList rows);
    void removeExportFolder();
    // The site's web address loaded through the proxy before its service is asked anything (none: go on).
    void probeSite(const QString &site);
    void dropProbe();
    // The sheet's buttons and its box.
    void publish();
    void cancel();
    void openURLInBrowserAction(bool on);
    void closeCustomPublishWindow();

    RKPublishHost *mMainUIController = nullptr;
    std::shared_ptr<RKAccount> mActiveAccount;
    QVariantMap mPublishDetailsDictionary;
    QList<QVariantMap> mSelectedItemList;
    // Items whose export failed: shown with the upload's own failures.
    QVariantList mExportFailures;
    std::unique_ptr<RKUploadErrorDisplayController> mPublishErrorDisplayController;
    QString mExportFolder;
    std::unique_ptr<RKProxyClient> mProxyClient;
    // The service's sheet of this publish (none for a quick publish) and the window that holds it.
    std::unique_ptr<RKCommonPublishUIController> mActiveShareUIController;
    QPointer<QDialog> mCustomPublishWindow;
    QPointer<QPushButton> mPublishButton;
    QPointer<QCheckBox> mOpenURLInBrowser;
    QPointer<QDialog> mQuitQuestion;
    bool mShouldCancelUpload = false;
    bool mIsPublishing = false;
    bool mIsFetchingCategory = false;
    // Counts publishes, so a late export of a cancelled one is known for what it is.
    int mPublishGeneration = 0;
};

inline const QString kPublishImageTitle = QStringLiteral("PublishImageTitle");
inline const QString kPublishImageDescription = QStringLiteral("PublishImageDescription");
inline const QString kPublishImageTag = QStringLiteral("PublishImageTag");
inline const QString kPublishImageName = QStringLiteral("PublishImageName");
inline const QString kPublishImageUrl = QStringLiteral("PublishImageUrl");
inline const QString kPublishThumbnailImage = QStringLiteral("kPublishThumbnailImage");
inline const QString kMovieDuration = QStringLiteral("MovieDuration");
inline const QString kDoNotShowTOSSheet = QStringLiteral("DoNotShowTOSSheet");
