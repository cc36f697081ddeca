#pragma once

#include "Platform/Foundation/Notification.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;
class QToolButton;
class QWidget;
class RKLibraryViewController;
class RKOrganizerHandler;

// The library's search field: typing searches the collection selected in the source list through a search
// collection of its own (type 16, "Untitled", the selected collection as its parent), which the browser
// then shows. The field's menu chooses what the text is looked for in. The trash's empty button sits
// beside the field while the trash is shown. Main thread only.
class RKNavigationViewHandler : public QObject {
    Q_OBJECT

public:
    RKNavigationViewHandler(RKOrganizerHandler *organizer, RKLibraryViewController *library,
                            QObject *parent = nullptr);
    ~RKNavigationViewHandler() override;

    // The strip with the field and the empty-trash button; owned by the widget it is put into.
    QWidget *view();
    QLineEdit *searchField() const { return mSearchField; }
    QToolButton *emptyTrashButton() const { return mEmptyTrashButton; }
    QMenu *searchMenu() const { return mSearchMenu; }

    int searchMenuOptionTag() const { return mSearchMenuOptionTag; }
    // The search collection's info, empty while no search runs.
    QVariantMap searchCollectionInfo() const { return mSearchCollectionInfo; }
    QString selectedCollectionKey() const { return mSelectedCollectionKey; }
    void setSelectedCollectionKey(const QString &key) { mSelectedCollectionKey = key; }

    void searchMenuOption(int tag);
    void searchDocumentFromCollection(const QString &text);
    void cancelSearch();
    void collectionDidChange(const QVariantMap &info);
    void windowDisplayedOnCapture();

private:
    void textDidChange(const QString &text);
    void clearField();

    RKOrganizerHandler *mOrganizer;
    RKLibraryViewController *mLibraryController;
    QPointer<QWidget> mView;
    QLineEdit *mSearchField = nullptr;
    QToolButton *mEmptyTrashButton = nullptr;
    QMenu *mSearchMenu = nullptr;
    QActionGroup *mSearchOptions = nullptr;
    QVariantMap mSearchQuery;
    QVariantMap mFilters;
    int mSearchMenuOptionTag = 0;
    QString mSelectedCollectionKey;
    QVariantMap mSearchCollectionInfo;
};
