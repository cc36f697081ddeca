#pragma once

#include "Platform/Foundation/DelayedPerform.h"
#include "Platform/Foundation/Notification.h"
#include "Platform/WindowServer/DirectSave.h"

#include <QItemSelectionModel>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class QWidget;
class RKBrowserModel;
class RKBrowserProgress;
class RKDocument;
class RKMainUIControllerProtocol;
class RKOrganizerHandler;

inline const QString RKLibrarySelectionDidChangeNotification =
    QStringLiteral("RKLibrarySelectionDidChangeNotification");
inline const QString RKSearchCollectionDidCreateNotification =
    QStringLiteral("RKSearchCollectionDidCreateNotification");
inline const QString kBrowserSelectionDidChangeNotification =
    QStringLiteral("BrowserSelectionDidChangeNotification");
inline const QString kSelectionIndexSet = QStringLiteral("kSelectionIndexSet");
inline const QString kPalleteUpdatedNotificationKey = QStringLiteral("PalleteUpdatedNotificationKey");
inline const QString kDocumentUnPinningDidEndNotification =
    QStringLiteral("DocumentUnPinningDidEndNotification");
inline const QString kItemsAreDeletedFromTrashNotification =
    QStringLiteral("ItemsAreDeletedFromTrashNotification");
inline const QString kSelectedDocumentList = QStringLiteral("SelectedDocumentList");

// What the library browser does whatever form it takes (grid or cover flow): which collection it shows
// and the document remembered in each, which document is active in the editor, opening one, the pin, the
// file count, following the library's changes, the edit commands' enabling, deleting and duplicating, and
// the error alerts of failed saves. The documents stay the organizer's; the browser holds one model of the
// shown collection's keys and one selection, which every form shares.
class RKBrowserViewController : public QObject {
    Q_OBJECT

public:
    static constexpr int kUnpinState = 3053;
    static constexpr int kPinState = 3052;
    static constexpr int kSaveErrorType = 5;

    explicit RKBrowserViewController(RKOrganizerHandler *organizer, QObject *parent = nullptr);
    ~RKBrowserViewController() override;

    void setMainUIController(RKMainUIControllerProtocol *controller) { mMainUIController = controller; }
    RKMainUIControllerProtocol *mainUIController() const { return mMainUIController; }
    // The window the sheets go on.
    QWidget *mainWindow() const;
    RKBrowserModel *model() const { return mModel; }
    QItemSelectionModel *selectionModel() const { return mSelection; }
    RKBrowserProgress *progress() const;

    // Overridden by the forms.
    virtual QWidget *browserView() const { return nullptr; }
    virtual void reloadData();
    virtual void selectItems(const QList<int> &rows);
    virtual void scrollIndexToVisible() {}
    virtual int browserViewType() const { return 0; }
    virtual void loadBrowser();
    virtual void unloadBrowser();
    // The selected rows, ascending.
    virtual QList<int> selectionIndexes() const;
    // The last click turned a selection of two into the one of them it landed on.
    virtual bool isSameItemSelected() const { return false; }

    QString collectionKey() const;
    void setCollectionKey(const QString &key);
    int collectionType() const;
    int parentCollectionType() const;
    int numberOfDocuments() const;
    int numberOfItems() const { return numberOfDocuments(); }
    std::shared_ptr<RKDocument> documentAtIndex(int row) const;
    // True when the shown collection holds no document.
    bool isBrowserviewEmpty() const { return numberOfDocuments() == 0; }
    bool documentPinned() const;
    bool isTrashShown() const;

    void loadDataForSelectedCollection(const QString &key);
    void selectionDidChange();
    void postSelectionDidChangeNotification();
    void updateFileCountTo(int total, int selected);
    QString fileCountText() const { return mFileCountText; }
    void setActiveDocument(const std::shared_ptr<RKDocument> &document);
    void changeDocument(const std::shared_ptr<RKDocument> &document);
    void cellWasDoubleClickedAtIndex(int row);
    void updateSelection();
    void saveDataToUserDefaults();
    QVariantMap rememberedSelection() const { return mSelectedDocumentKeys; }

    // The enabling of the edit commands for the shown collection.
    bool shouldCutEnabled() const;
    bool shouldCopyEnabled() const;
    bool shouldPasteEnabled(int activeCollectionMediaType) const;
    bool shouldDeleteEnabled() const;
    bool shouldDuplicateEnabled() const;
    // Option: the Alt key was held with the key that deleted.
    void deleteItemsAtIndexes(const QList<int> &rows, bool option);
    void deleteSelectedItems(bool option);
    // Deletes the documents of the shown collection with these keys, wherever they stand in it now.
    void deleteDocumentsWithKeys(const QStringList &keys, bool option);
    void duplicateSelectedItems();
    void updateTrashIcon();

    // Documents leaving and entering the library.
    static constexpr int kDraggedOutShareCode = 0;
    // The documents of the rows as files for other programs, in a folder of this user's own: pictures
    // exported in the drag-out format, movies as copies of their files. Each is marked as shared by a
    // drag. The documents that cannot be written are left out.
    QList<QUrl> arrayOfExportedDocsForIndexes(const QList<int> &rows);
    // The picture of the row as TIFF, exported into the same folder and marked as shared by a drag; empty
    // when it is no picture or cannot be written.
    QByteArray imageDataAtIndex(int row);
    // Files promised to a file manager that asks for them where the drop landed. The name the row's file
    // takes there: the picture exported in the drag-out format, the movie under its own extension.
    QString promisedFileName(int row) const;
    // Writes the rows' files into the folder, the first under the name the file manager gave, and answers
    // their names. A file already there is replaced only once the person says so, asked once for all of
    // them after the drop; a folder this user cannot write gets nothing, and the person is told.
    QStringList namesOfPromisedFilesDroppedAtDestination(const QString &folder, const QList<int> &rows,
                                                         const QString &firstName = {});
    // The same as the file manager's answer: written (or asked about), told, or nothing written.
    platform::DirectSave::Result keepPromisedFiles(const QList<int> &rows, const QString &folder,
                                                   const QString &firstName);
    // The answer to the replace question: the queued files are written over the old ones, or none is.
    void replaceDocSheetDidEnd(int returnCode);
    // Whether a dropped file is one the library imports: an existing picture, movie or document package.
    static bool shouldAcceptPath(const QString &path);
    static bool shouldAcceptDrag(const QStringList &paths);
    // Imports the files; false when it is not taken (a sheet is up, too little room on the disk).
    bool setData(const QStringList &paths);
    // The selected documents onto the clipboards; a cut then deletes them from the shown collection.
    void copySelectedItems();
    void cutSelectedItems();
    void addSelectedItemsToPasteboardForType(int type);
    // The copied documents of the media type (2: any) into the library and the shown collection.
    void pasteSelectedItems(int activeCollectionMediaType);

    void updatePinWithState(int state);
    void setPinned(bool pinned, const QString &documentKey);
    int pinButtonTag() const { return mPinButtonTag; }

    // Follows one library change ("HistoryUpdatedNotificationKey"), on the main thread.
    void refreshBrowserViewInMainThreadForUserInfo(const QVariantMap &info);
    // After an import or a capture ("RefreshBrowser").
    void refreshBrowser();
    void errorWhileSavingDocument(const QVariantMap &info);
    void didEndErrorSheetWithReturnCode(int returnCode, int type);
    // The library error alert for a code, on the main window, answered to this controller.
    void putupErrorSheet(int code, int type, const QString &detail = {});
    // The line naming the files the last import batch could not add; empty when it names none.
    QString failedImportsLine() const;
    // The line telling of the packages of the last batch that came in without their picture; empty when none.
    QString picturelessImportsLine() const;

signals:
    void fileCountChanged(const QString &text);
    void pinStateChanged(int tag);

protected:
    // The rows to select, as a selection (the views tell the controller of user changes themselves).
    void setSelectionRows(const QList<int> &rows);
    bool isSelectingItems() const { return mSelectingItems; }
    void disableControls();

    RKOrganizerHandler *mOrganizer;
    RKBrowserModel *mModel;
    QItemSelectionModel *mSelection;
    RKMainUIControllerProtocol *mMainUIController = nullptr;

private:
    void observe(const QString &name, std::function<void(const platform::Notification &)> handler);
    int typeForKey(const QString &key) const;
    void endRunOfProgress(int firstError, const QVariantMap &lastReport);

    // A promised file whose name was taken in the drop folder, waiting for the replace question.
    struct PromisedFile {
        std::shared_ptr<RKDocument> doc;
        QString destination;
        QString type; // the export's file type; empty for a movie, whose file is copied
    };
    // Writes one promised file; false when it could not be written.
    static bool writePromisedFile(const PromisedFile &file);
    void askToReplacePromisedFiles(bool severalDocuments);
    void tellDropFolderNotWritable();

    QString mDropDestination;
    QList<PromisedFile> mDocToBeExportedList;
    // The document the library has just added (a capture, an import), until the collection that holds it
    // is shown: that one is selected and opened there, wherever the sort order puts it.
    QString mNewDocumentKey;
    QVariantMap mSelectedDocumentKeys;
    bool mIsDocumentPinned = false;
    int mPinButtonTag = kPinState;
    int mLastSelectedIndex = 0;
    bool mCaptureCancelled = false;
    bool mErrorSheetIsVisible = false;
    bool mSelectingItems = false;
    bool mLoaded = false;
    QString mFileCountText;
    platform::DelayedPerform mDisableControls;
    mutable RKBrowserProgress *mProgress = nullptr;
};
