#pragma once

#include "NetworkInteraction/RKCommonPublishUIController.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class RKPublishImageBrowser;

// The publish sheet of the services reached through sharing plug-ins: the account's name, the container
// the items go to (one of the account's, fetched when the sheet opens, or a new one named here, except on
// Tumblr), and each item's title and description. The members of the family differ in the key that names
// a container and in whether a container can be made.
class RKEvernoteCustomPublishUIController : public RKCommonPublishUIController {
public:
    RKEvernoteCustomPublishUIController();

    virtual QString albumKey() const { return QStringLiteral("NotebookName"); }
    virtual bool canCreateContainer() const { return true; }

    QVariantMap getAlbumDetails() override;
    void showProgress(bool busy);
    void selectNewOrExistingNotebook(int tag);
    void updateUIForTextChange(bool on);
    void textDidChange();

    void didEndWithInfo(const QVariantMap &info, RKAccount *sender) override;
    void didErrorOccured(const platform::Error &error, RKAccount *sender) override;

    QLabel *accountLabel() const { return mEvernoteAccountLabel; }
    QComboBox *notebookPopUp() const { return mNotebookPopUp; }
    QLineEdit *newContainerField() const { return mCreateNewNoteWithName; }
    QButtonGroup *uploadToNote() const { return mUploadToNote; }

    // Set up once the sheet's class is complete (its keys are then its own).
    void loadDestinationViews();

protected:
    void loadAccountDetails() override;

private:
    QLabel *mEvernoteAccountLabel = nullptr;
    QComboBox *mNotebookPopUp = nullptr;
    QLineEdit *mCreateNewNoteWithName = nullptr;
    QButtonGroup *mUploadToNote = nullptr;
    QProgressBar *mAlbumFetchingProgressIndicator = nullptr;
    bool mFetching = false;
};

class RKTumblrCustomPublishUIController : public RKEvernoteCustomPublishUIController {
public:
    RKTumblrCustomPublishUIController() { loadDestinationViews(); }
    QString albumKey() const override { return QStringLiteral("name"); }
    bool canCreateContainer() const override { return false; }
    QVariantMap getAlbumDetails() override;
};

// The folder services' sheets also show the items in a browser, where they can be removed and reordered;
// they are published in the browser's order.
class RKDropboxCustomPublishUIController : public RKEvernoteCustomPublishUIController {
public:
    RKDropboxCustomPublishUIController();
    QString albumKey() const override { return QStringLiteral("DropboxFileName"); }

    RKPublishImageBrowser *browserView() const { return mBrowserView; }
    // The browser's changes, made to the items of the publish.
    void imageBrowserRemoveItemsAtIndexes(const QList<int> &indexes);
    bool imageBrowserMoveItemsAtIndexes(const QList<int> &indexes, int destination);

protected:
    void loadAccountDetails() override;

private:
    // The items' table follows: its first row chosen (it is never left without one).
    void selectFirstItem();

    RKPublishImageBrowser *mBrowserView = nullptr;
};

class RKGoogleDriveCustomPublishUIController : public RKDropboxCustomPublishUIController {
public:
    QString albumKey() const override { return QStringLiteral("kGoogleDriveObjectName"); }
};
