#pragma once

#include "Library/Views/RKSmartFolderHandler.h"
#include "Platform/Foundation/Notification.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;
class RKBrowserViewController;
class RKOrganizerHandler;
class RKOutlineNode;
class RKOutlineView;
class RKSourceListModel;
class RKStatusViewHandler;

inline const QString kSelectedCollectionKeyDefault = QStringLiteral("CollectionKey");
inline const QString kSmartCollectionKeys = QStringLiteral("smartCollectionKeys");
inline const QString kNewCollectionKeys = QStringLiteral("newCollectionKeys");
inline const QString kSmartCollectionIsExpanded = QStringLiteral("SmartCollectionIsExpanded");
inline const QString kNewCollectionIsExpanded = QStringLiteral("NewCollectionIsExpanded");
inline const QString kIsUpdate = QStringLiteral("IsUpdate");
inline const QString kDeleteCollectionShowMessage = QStringLiteral("DeleteCollectionShowMessage");
inline const QString kEmptyTrashShowMessage = QStringLiteral("EmptyTrashShowMessage");

// The source list: the tree of the library's collections in three sections, the selection it announces to
// the browser, the trash's icon, and the collection and trash commands shared by its menus and the status
// bar's pull-downs. Main thread only.
class RKLibraryViewController : public QObject, public RKSmartDelegate {
    Q_OBJECT

public:
    static constexpr int kPlainCollectionTag = 8;
    // What the status bar's info button asks for.
    void setInfoRequestHandler(std::function<void()> handler) { mInfoRequestHandler = std::move(handler); }
    // Operation types the error alerts hand back.
    enum ErrorType {
        kCreateError = 0,
        kRenameError = 1,
        kDeleteError = 2,
        kTrashError = 3,
        kRestoreError = 4
    };
    enum class Command {
        NewCollection,
        NewSmartCollection,
        Rename,
        EditSmartCollection,
        DuplicateCollection,
        Delete,
        EmptyTrash,
        DeleteFromTrash,
        RestoreAll,
        RestoreSelected
    };

    RKLibraryViewController(RKOrganizerHandler *organizer, RKBrowserViewController *browser,
                            QObject *parent = nullptr);
    ~RKLibraryViewController() override;
    // The browser in use (the grid or the cover flow): the trash commands act on its selection.
    void setBrowser(RKBrowserViewController *browser);

    // The outline with its status bar under it, made on first use; owned by the widget it is put into.
    QWidget *view();
    RKOutlineView *libraryView() const { return mLibraryView; }
    // The outline takes the keys of its window.
    void loadLibraryView();
    RKSourceListModel *model() const { return mModel; }
    void setMainWindow(QWidget *window) { mMainWindow = window; }
    QWidget *mainWindow() const override { return mMainWindow; }
    QAction *action(Command command) const;
    // The confirmation now open, if any (tests answer it).
    QDialog *openConfirmation() const { return mConfirmation; }

    // The library entry of the organizer's resources: the entry key of the first category of the media.
    static QString defaultCollectionNameForType(int category);

    void collectionLoaded();
    RKOutlineNode *createNodeWithInfo(const QVariantMap &info);
    void createCollectionNodesWithInfo(const QVariantList &infos);
    void selectRow(int row);
    void selectItem(const RKOutlineNode *node);
    void selectCollection(const QString &key);
    void selectDefaultCollectionWithType(int category);
    void selectionDidChange();
    RKOutlineNode *selectedNode() const;
    int activeCollectionMediaType() const;
    void saveDataToUserDefaults();
    void updateTrashIcon();
    void showNonEmptySmartCollections();
    void didUpdateCollectionList(const QString &key, bool show);
    bool wasCollectionShownInPreviousLaunch(const QString &key) const;

    // The commands; each checks again whether it may run.
    bool validate(Command command) const;
    void createCollection(int tag);
    void renameCollection();
    void renameCollectionWithGivenName(RKOutlineNode *node, const QString &name);
    void deleteCollection();
    void removeSelectedCollection();
    void emptyTrash();
    void deleteSelectedDocumentFromTrash();
    void restoreToOriginal();
    void restoreToOriginalSelectedDocuments();
    void createSmartCollection();
    void editSmartCollection();
    void duplicateCollection();
    // The smart-collection sheet, made on first use and kept.
    RKSmartFolderHandler *smartFolderHandler();

    // The sheet's answers.
    void collectionDidCreatedWithInfo(const QVariantMap &info) override;
    void collectionDidEditedWithInfo(const QVariantMap &info) override;
    void cancel() override;

private:
    void observe(const QString &name, std::function<void(const platform::Notification &)> handler);
    void newdocumentIsAdded(const QVariantMap &info);
    RKOutlineNode *sectionForType(int type, bool create);
    void orderChildren(int type, const QString &defaultsKey);
    void applyLibraryCategoryLook(RKOutlineNode &node);
    QImage image(const QString &name) const;
    bool isTrashShownInBrowser() const;
    // The documents selected in the browser that are in the trash.
    QList<std::shared_ptr<class RKDocument>> selectedTrashedDocuments() const;
    void putupError(int code, int type);
    // A window-modal question with a "do not ask again" box; done(accepted, suppress) when it ends.
    void confirm(const QString &title, const QString &message, const QString &okButton,
                 std::function<void(bool suppress)> onAccept);
    // Runs the permanent deletion after the trash's question (unless the user turned it off), then reports
    // a failure or shows the trash as it is now.
    void destroyForGood(const QString &titleKey, const QString &messageKey, std::function<int()> destroy);
    bool isSmartCollectionSelected() const;
    void buildActions();
    void validateAll();

    RKOrganizerHandler *mOrganizer;
    RKBrowserViewController *mBrowser;
    RKSourceListModel *mModel;
    QPointer<QWidget> mView;
    RKOutlineView *mLibraryView = nullptr;
    RKStatusViewHandler *mStatusViewHandler = nullptr;
    std::function<void()> mInfoRequestHandler;
    QPointer<QWidget> mMainWindow;
    QPointer<QDialog> mConfirmation;
    RKSmartFolderHandler *mSmartFolderHandler = nullptr;
    QVariantList mEmptyCollectionList;
    QList<QAction *> mActions;
    QString mTrashImage;
    bool mSelecting = false;
};
