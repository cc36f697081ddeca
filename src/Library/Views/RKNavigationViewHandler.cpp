/*
 * Turns the text of the library's search field into a search collection and announces it by
 * notification. Typing goes through textDidChange, which starts or updates the search for a text
 * and cancels it for an empty field. The first search creates the collection, and later ones edit
 * its rules until cancelSearch forgets it. A change of the selected collection or a window
 * displayed on capture also ends the search. mSearchCollectionInfo holds the state between calls:
 * empty means that no search runs.
 */
#include "Library/Views/RKNavigationViewHandler.h"

#include "Library/RKCollection.h"
#include "Library/RKDatabaseKeys.h"
#include "Library/RKLibraryNotifications.h"
#include "Library/RKOrganizerHandler.h"
#include "Library/Views/RKBrowserViewController.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKOrganizeErrorHandler.h"
#include "Library/Views/RKOutlineView.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/MainThread.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PropertyList.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace {

platform::NotificationCenter &center()
{
    return platform::NotificationCenter::defaultCenter();
}

const QString kParentCollectionKey = QStringLiteral("ParentCollectionKey");
// The menu's tags run from 0 to this one: 0 searches with the whole set of filters, 1 to 5 with a
// single filter each.
constexpr int kLastSearchTag = 5;

} // namespace

// mFilters maps a menu tag written as text, such as "3", to a rule that still lacks the text to
// look for. The observers may be called on another thread, so they do nothing themselves but pass
// the work to the main thread.
RKNavigationViewHandler::RKNavigationViewHandler(RKOrganizerHandler *organizer,
                                                 RKLibraryViewController *library, QObject *parent)
    : QObject(parent), mOrganizer(organizer),
      mLibraryController(library), mSearchQuery{{kSmartFilterSelection, 0},
                                                {kSmartFilterList, QVariantList()}},
      mFilters(platform::PropertyList::readFile(
                   platform::Bundle::mainBundle().pathForResource(QStringLiteral("RKSearchMenuOptions"),
                                                                  QStringLiteral("plist")))
                   .toMap())
{
    // Turns null when the handler is destroyed, so a call that reaches the main thread after that
    // does nothing.
    QPointer<RKNavigationViewHandler> self(this);
    center().addObserver(
        RKLibrarySelectionDidChangeNotification, nullptr,
        [self](const platform::Notification &notification) {
            // Copied out, so that the main-thread call holds no reference to the notification.
            const QVariantMap info = notification.userInfo;
            platform::onMainThread(
                [self, info] {
                    if (self)
                        self->collectionDidChange(info);
                },
                true);
        },
        this);
    center().addObserver(
        kWindowDisplayedOnCapture, nullptr,
        [self](const platform::Notification &) {
            platform::onMainThread(
                [self] {
                    if (self)
                        self->windowDisplayedOnCapture();
                },
                true);
        },
        this);
}

RKNavigationViewHandler::~RKNavigationViewHandler()
{
    center().removeObserver(this);
    // A parent widget may have deleted the view already; the QPointer is null then, and deleting
    // null does nothing.
    delete mView;
}

// Builds the strip on the first call and hands out the same widget afterwards. Until then the
// field, menu and button pointers are null, which is why the other methods test them.
QWidget *RKNavigationViewHandler::view()
{
    if (mView)
        return mView;
    mView = new QWidget;
    mView->setObjectName(QStringLiteral("librarySearchBar"));
    auto *layout = new QHBoxLayout(mView);
    layout->setContentsMargins(4, 3, 4, 3);
    layout->setSpacing(8);
    mSearchField = new QLineEdit;
    mSearchField->setObjectName(QStringLiteral("librarySearchField"));
    mSearchField->setClearButtonEnabled(true);
    mSearchField->setPlaceholderText(platform::localized(QStringLiteral("Search_Placeholder")));
    mSearchMenu = new QMenu(mSearchField);
    mSearchOptions = new QActionGroup(mSearchMenu);
    for (int tag = 0; tag <= kLastSearchTag; ++tag) {
        QAction *option =
            mSearchMenu->addAction(platform::localized(QStringLiteral("Search_Option_%1").arg(tag)));
        option->setCheckable(true);
        option->setChecked(tag == 0);
        // searchMenuOption finds the option to check by this number, so it must match the tag that
        // the lambda below passes.
        option->setData(tag);
        mSearchOptions->addAction(option);
        connect(option, &QAction::triggered, this, [this, tag] { searchMenuOption(tag); });
    }
    QAction *menu = mSearchField->addAction(
        mSearchField->style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    menu->setObjectName(QStringLiteral("searchOptions"));
    connect(menu, &QAction::triggered, this,
            [this] { mSearchMenu->popup(mSearchField->mapToGlobal(QPoint(0, mSearchField->height()))); });
    // Only the user's typing searches: the program's own clearing must not.
    connect(mSearchField, &QLineEdit::textEdited, this, [this](const QString &text) { textDidChange(text); });
    // Return repeats the search with the text as it stands, or cancels it when the field is empty.
    connect(mSearchField, &QLineEdit::returnPressed, this, [this] { textDidChange(mSearchField->text()); });
    layout->addWidget(mSearchField, 1);
    mEmptyTrashButton = new QToolButton;
    mEmptyTrashButton->setObjectName(QStringLiteral("emptyTrashButton"));
    // As the default action, the command gives the button its text, icon and enabled state, and a
    // click triggers it.
    if (mLibraryController)
        if (QAction *empty = mLibraryController->action(RKLibraryViewController::Command::EmptyTrash))
            mEmptyTrashButton->setDefaultAction(empty);
    mEmptyTrashButton->hide();
    layout->addWidget(mEmptyTrashButton);
    return mView;
}

void RKNavigationViewHandler::textDidChange(const QString &text)
{
    if (!text.isEmpty())
        searchDocumentFromCollection(text);
    else
        cancelSearch();
}

void RKNavigationViewHandler::searchMenuOption(int tag)
{
    // Stored even before the view exists. A text already in the field is searched again at once
    // under the new choice.
    mSearchMenuOptionTag = tag;
    for (QAction *option : mSearchOptions ? mSearchOptions->actions() : QList<QAction *>())
        option->setChecked(option->data().toInt() == tag);
    if (mSearchField && !mSearchField->text().isEmpty())
        searchDocumentFromCollection(mSearchField->text());
}

// Builds the rule list for the chosen option, then creates the search collection or edits the
// running one. Typing "a" and then "ab" creates it with "a" and replaces its rules on the second
// call, keeping the same collection.
void RKNavigationViewHandler::searchDocumentFromCollection(const QString &text)
{
    if (!mOrganizer)
        return;
    QVariantList list;
    // Takes the rule by value: the text goes into a copy, and the filters in mFilters stay free of
    // it for the next search.
    const auto withText = [&text](QVariantMap rule) {
        rule.insert(kSmartValue, text);
        return rule;
    };
    // Tag 0 takes each rule in mFilters, while tag 3 takes only the one under "3". A tag without a
    // rule leaves the list empty, and the search still goes on with it.
    if (mSearchMenuOptionTag == 0) {
        for (auto rule = mFilters.constBegin(); rule != mFilters.constEnd(); ++rule)
            list.append(withText(rule.value().toMap()));
    } else if (mSearchMenuOptionTag <= kLastSearchTag) {
        if (const QVariant rule = mFilters.value(QString::number(mSearchMenuOptionTag)); rule.isValid())
            list.append(withText(rule.toMap()));
    }
    mSearchQuery.insert(kSmartFilterList, list);
    if (!mSearchCollectionInfo.isEmpty()) {
        mSearchCollectionInfo.insert(kSmartRules, mSearchQuery);
        // A search lives in memory only: the stored rules it would update have no row.
        (void)mOrganizer->smartCollectionIsEditedWithInfo(mSearchCollectionInfo);
    } else {
        // Set only on creation, but it stays in mSearchQuery, so later edits of the same search
        // still carry the parent.
        mSearchQuery.insert(kParentCollectionKey, mSelectedCollectionKey);
        QVariantMap info{{kCollectionType, int(RKCollection::kSearch)},
                         {kCollectionName, QStringLiteral("Untitled")},
                         {kSmartRules, mSearchQuery}};
        // On failure mSearchCollectionInfo stays empty, so the next change of the text tries to
        // create the collection again.
        if (!RKOrganizeErrorHandler::isSuccess(mOrganizer->createCollectionWithInfo(info)))
            return;
        // Kept as it is after the create call, since cancelSearch later reads the collection's key
        // from it.
        mSearchCollectionInfo = info;
    }
    center().post(RKSearchCollectionDidCreateNotification, this, mSearchCollectionInfo);
}

// Ends the search and returns to the selected collection. Without a running search it does
// nothing, not even clear the field.
void RKNavigationViewHandler::cancelSearch()
{
    if (mSearchCollectionInfo.isEmpty())
        return;
    // The key is read first because the next line empties the info. The info is emptied before the
    // selection changes, so if that leads back here through collectionDidChange, the inner call
    // returns at once.
    const QString search = mSearchCollectionInfo.value(kCollectionKey).toString();
    mSearchCollectionInfo.clear();
    if (mLibraryController)
        mLibraryController->selectCollection(mSelectedCollectionKey);
    // Forgotten here, it would stay in the organizer with its keys until quit.
    if (mOrganizer)
        mOrganizer->removeSearchCollectionForKey(search);
    clearField();
}

void RKNavigationViewHandler::clearField()
{
    if (!mSearchField)
        return;
    mSearchField->clear();
    mSearchField->clearFocus();
}

void RKNavigationViewHandler::collectionDidChange(const QVariantMap &info)
{
    const QString key = info.value(kCollectionKey).toString();
    // The new key is stored before the search is cancelled, because cancelSearch selects whatever
    // mSelectedCollectionKey names. In the other order it would go back to the collection just
    // left.
    if (key != mSelectedCollectionKey) {
        mSelectedCollectionKey = key;
        cancelSearch();
    }
    // The button shows for the trash itself and for a collection whose direct parent is the trash.
    // An empty key or no organizer hides it.
    bool trash = false;
    if (mOrganizer && !key.isEmpty()) {
        trash = mOrganizer->collectionTypeForKey(key) == RKCollection::kTrash;
        if (const QString parent = mOrganizer->parentCollectionKeyForCollectionKey(key); !parent.isEmpty())
            trash = trash || mOrganizer->collectionTypeForKey(parent) == RKCollection::kTrash;
    }
    if (mEmptyTrashButton)
        mEmptyTrashButton->setVisible(trash);
    clearField();
}

void RKNavigationViewHandler::windowDisplayedOnCapture()
{
    cancelSearch();
    if (mLibraryController && mLibraryController->libraryView())
        mLibraryController->libraryView()->setFocus(Qt::OtherFocusReason);
}
