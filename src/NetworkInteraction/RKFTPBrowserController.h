#pragma once

#include "NetworkInteraction/RKFTPBrowserDatasource.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>

#include <memory>

class QColumnView;
class QComboBox;
class QDialog;
class QLineEdit;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class QToolButton;
class RKFileTransferAccount;

// The folders of an FTP or SFTP server in a column browser on a sheet: the person goes down into folders
// (files are shown greyed and cannot be chosen), back and forward, up through the path pop-up, makes new
// folders, and adds the folder shown as a destination of the account. Listings arrive from the account,
// whose browsing never disturbs an upload.
class RKFTPBrowserController : public QObject, public RKFTPBrowserDelegate {
    Q_OBJECT

public:
    explicit RKFTPBrowserController(QObject *parent = nullptr);
    ~RKFTPBrowserController() override;

    void setDatasource(const std::shared_ptr<RKFileTransferAccount> &account);
    std::shared_ptr<RKFileTransferAccount> datasource() const { return mDatasource; }
    // Opens the sheet on the window.
    void showOn(QWidget *window);
    // Starts at the account's home folder.
    void switchToHomeDirectory();
    QDialog *browserSheetpanel() const { return mBrowserPanel; }
    // The folder shown now (the home folder while none is chosen).
    QString currentFolder() const;

    void serverDidLoadContentsOfDirectry(const QVariantList &entries, const QString &folder) override;
    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;
    QWidget *getAppWindow() override;

    void selectPath();
    void cancelBrowserView();
    void backButtonTriggered();
    void forwardButtonTriggered();
    void createNewFolder();
    // The disclosure button: on hides the folder columns and the controls that act on them, the sheet
    // shrinking by their height with its top edge kept; off shows them again.
    void detailButtonTriggered(bool on);
    // The name is refused (answers false) when empty or when the folder shown lists it already.
    bool sendNewFolderName(const QString &name);
    // The name a person typed as it may stand: without "/", at most 250 characters.
    static QString cleanedFolderName(const QString &typed, bool *cut, bool *slashes);

private:
    void requestListing(const QString &folder);
    void goTo(const QString &folder, bool remember);
    void updatePathPopUp();
    void setBusy(bool busy);
    void cleanupBrowser();
    QString homeFolder() const;
    QString parentOf(const QString &folder) const;
    QStandardItem *itemFor(const QString &folder) const;
    void selectionChanged(const QModelIndex &current);

    std::shared_ptr<RKFileTransferAccount> mDatasource;
    QPointer<QDialog> mBrowserPanel;
    QColumnView *mBrowserView = nullptr;
    QStandardItemModel *mModel = nullptr;
    QToolButton *mBackButton = nullptr;
    QToolButton *mForwardButton = nullptr;
    QToolButton *mDetailButton = nullptr;
    // The sheet's height before its columns were folded away.
    int mUnfoldedHeight = 0;
    QComboBox *mFilePathPopUp = nullptr;
    QPushButton *mNewFolderButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    QPushButton *mAddSelectedPathToTable = nullptr;
    QProgressBar *mLoadDataProgressIndicator = nullptr;
    QHash<QString, QPersistentModelIndex> mItems;
    QStringList mForwardPathArray;
    QString mNewFolderNameToCreate;
    QString mNewFolderParent;
    QString mShownFolder;
    QString mStartedWithHome;
    bool mProceedAfterAuthentication = false;
    bool mbIsAlertDisplayed = false;
    bool mUpdatingSelection = false;
};

// The roles of the browser's items.
inline constexpr int kRemotePathRole = Qt::UserRole + 1;
inline constexpr int kRemoteFolderRole = Qt::UserRole + 2;
