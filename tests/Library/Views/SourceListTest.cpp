/*
 * Drives the source list together with the thumbnail browser and the organizer: selecting,
 * creating, deleting, dragging, smart collections, search and the look of the selection. Tests set
 * up documents and stored defaults first and then call sourceList(), which builds both controllers
 * on first use. From there a command or a model call changes the organizer, and the tests read the
 * result back from the outline's rows, the browser's collection and the database. Dropping the
 * controllers and calling sourceList() again plays a restart, as the organizer and the defaults
 * stay.
 */
#include "BrowserFixture.h"

#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKLibraryViewController.h"
#include "Library/Views/RKNavigationViewHandler.h"
#include "Library/Views/RKOutlineNode.h"
#include "Library/Views/RKOutlineView.h"
#include "Library/Views/RKSmartFolderHandler.h"
#include "Library/Views/RKSmartRuleEditor.h"
#include "Library/Views/RKSourceListModel.h"
#include "Library/Views/RKStatusViewHandler.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "UI/WidgetTestSupport.h"
#include "support/TestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// Adds the two controllers and clean defaults to the library that the base fixture provides.
class SourceList : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone. Without this check
        // the lines below would go on with a half-built fixture.
        ASSERT_FALSE(HasFatalFailure());
        // Defaults are stored outside the fixture, so values from an earlier test could choose the
        // selection or silence a question. They are cleared here and once more in TearDown.
        for (const QString &key : mDefaultsKeys)
            defaults().removeObjectForKey(key);
        defaults().setObject(false, kIsUpdate);
    }
    void TearDown() override
    {
        // The source list was given a bare pointer to the browser, so it has to go first.
        mSourceList.reset();
        mBrowser.reset();
        for (const QString &key : mDefaultsKeys)
            defaults().removeObjectForKey(key);
        RKEngine::sharedEngine()->setActiveDocument(nullptr);
        // Done while the organizer still exists, before the base fixture takes it down.
        mOrganizer->undoManager()->removeAllActions();
        BrowserFixture::TearDown();
    }

    // Builds the controllers on first use and answers the same ones afterwards. What is read at
    // startup, such as the stored selection, must therefore be set before the first call. After
    // mSourceList is reset, the next call makes a new browser as well.
    RKLibraryViewController &sourceList()
    {
        if (!mSourceList) {
            mBrowser = std::make_unique<RKThumbnailViewController>(mOrganizer);
            mBrowser->view()->show();
            mBrowser->loadBrowser();
            // The browser is passed without ownership and has to outlive this controller.
            mSourceList = std::make_unique<RKLibraryViewController>(mOrganizer, mBrowser.get());
            // Watches the model through the whole test. Fatal reporting aborts on the first
            // inconsistent signal or index, close to the change that caused it.
            mTester = std::make_unique<QAbstractItemModelTester>(
                mSourceList->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
            mSourceList->view()->resize(220, 400);
            mSourceList->view()->show();
            mSourceList->collectionLoaded();
        }
        return *mSourceList;
    }

    // The shown rows' names, sections included.
    QStringList rows()
    {
        QStringList names;
        RKOutlineView *view = sourceList().libraryView();
        // Goes down the view and not the model, so the rows come in display order and those under
        // a collapsed section are left out.
        for (QModelIndex at = view->model()->index(0, 0); at.isValid(); at = view->indexBelow(at))
            names.append(at.data().toString());
        return names;
    }

    // Answers an empty string when nothing is selected. Being built on sourceList(), it can also
    // be the call that creates the controllers.
    QString selectedName()
    {
        return sourceList().selectedNode() ? sourceList().selectedNode()->collectionName() : QString();
    }

    // Replaces the browser's selection with this one document. The document has to be in the
    // collection the browser shows, as the row is looked up in its model.
    void selectInBrowser(const QString &documentKey)
    {
        const int row = mBrowser->model()->rowOfKey(documentKey);
        mBrowser->selectionModel()->select(mBrowser->model()->index(row),
                                           QItemSelectionModel::ClearAndSelect);
    }

    // The defaults that the source list reads or writes in these tests; SetUp and TearDown clear
    // exactly these.
    const QStringList mDefaultsKeys{kSelectedCollectionKeyDefault,
                                    kDeleteCollectionShowMessage,
                                    kEmptyTrashShowMessage,
                                    kDisplayedSmartCollectionsKey,
                                    kIsUpdate,
                                    kNewCollectionKeys,
                                    kSmartCollectionKeys};
    // Members are destroyed in reverse order, so the tester and the source list go before the
    // browser they depend on, even when TearDown did not get that far.
    std::unique_ptr<RKThumbnailViewController> mBrowser;
    std::unique_ptr<RKLibraryViewController> mSourceList;
    std::unique_ptr<QAbstractItemModelTester> mTester;
};

// Expected names go through the same localization as the shown ones, so the tests hold in any
// language.
QString text(const char *key)
{
    return platform::localized(QString::fromLatin1(key));
}

} // namespace

TEST_F(SourceList, ShowsTheSectionsAndSelectsTheFirstCategory)
{
    // No document matches its rule, so neither this collection nor a smart section gets a row
    // below.
    const QString empty = collection(QStringLiteral("Nothing yet"), RKCollection::kSmart, rulesFor(13));
    // The organizer is emptied and loaded again so that it works from what is stored, the new
    // collection included.
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(mOrganizer->loadData());
    EXPECT_EQ(rows(), (QStringList{text("Library"), text("All_Captures"), text("ThrashCollection"),
                                   text("Collections"), QStringLiteral("Trip")}));
    EXPECT_EQ(selectedName(), text("All_Captures"));
    EXPECT_EQ(mBrowser->collectionKey(), mLibraryKey);
    EXPECT_FALSE(sourceList().wasCollectionShownInPreviousLaunch(empty));
}

TEST_F(SourceList, TheStoredSelectionComesBackAndAStaleOneFallsToTheFirstCategory)
{
    // Has to come before selectedName(), whose first call builds the source list and reads this
    // key.
    defaults().setObject(mPlainKey, kSelectedCollectionKeyDefault);
    EXPECT_EQ(selectedName(), QStringLiteral("Trip"));
    EXPECT_EQ(mBrowser->collectionKey(), mPlainKey);
    // Forces a new source list, which reads the stale key set on the next line.
    mSourceList.reset();
    defaults().setObject(QStringLiteral("Collection999"), kSelectedCollectionKeyDefault);
    EXPECT_EQ(selectedName(), text("All_Captures"));
}

TEST_F(SourceList, ANewCollectionIsSelectedAndOpenForItsName)
{
    sourceList().action(RKLibraryViewController::Command::NewCollection)->trigger();
    const RKOutlineNode *made = sourceList().selectedNode();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->collectionType(), RKOutlineNode::kPlain);
    // The node alone would not prove much: the collection must exist in the organizer and be the
    // one the browser shows.
    EXPECT_TRUE(mOrganizer->collectionForKey(made->collectionKey()));
    EXPECT_EQ(mBrowser->collectionKey(), made->collectionKey());
    // The name editor is open at once, so typing renames the new collection.
    EXPECT_EQ(sourceList().libraryView()->isEditing(), true);
}

TEST_F(SourceList, DeletingAsksOnlyForACollectionThatHoldsDocuments)
{
    // The document goes into the library and not into the plain collection, which stays empty and
    // can be deleted without a question.
    const QStringList keys = documents({"a"});
    // The last plain collection goes with its section, and the first category is selected.
    sourceList().selectCollection(mPlainKey);
    sourceList().action(RKLibraryViewController::Command::Delete)->trigger();
    EXPECT_EQ(sourceList().openConfirmation(), nullptr);
    EXPECT_FALSE(mOrganizer->collectionForKey(mPlainKey));
    EXPECT_FALSE(rows().contains(text("Collections")));
    EXPECT_EQ(selectedName(), text("All_Captures"));

    sourceList().createCollection(RKLibraryViewController::kPlainCollectionTag);
    const QString made = sourceList().selectedNode()->collectionKey();
    // 101 is the success code. With a document in it the collection is no longer empty, so
    // deleting it has to ask.
    ASSERT_EQ(mOrganizer->addDocumentForKeys(keys, mLibraryKey, made), 101);
    // The new collection is still open for its name, and that editor is closed before its row is
    // deleted.
    sourceList().libraryView()->closePersistentEditor(sourceList().libraryView()->currentIndex());
    sourceList().deleteCollection();
    // The question doesn't block: deleteCollection has returned with the box still open, so the
    // test can work it like a person.
    auto *box = qobject_cast<QMessageBox *>(sourceList().openConfirmation());
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->checkBox()->isChecked());
    // Ticking the box is remembered when the default button is pressed: the key then reads 1, and
    // it is unticked to begin with.
    box->checkBox()->setChecked(true);
    box->defaultButton()->click();
    EXPECT_FALSE(mOrganizer->collectionForKey(made));
    EXPECT_EQ(defaults().objectForKey(kDeleteCollectionShowMessage).toInt(), 1);
}

// The trash command takes only documents in the trash, whatever the browser shows.
TEST_F(SourceList, DeletingFromTheTrashNeverTouchesLiveDocuments)
{
    const QStringList keys = documents({"trashed", "live"});
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    // The second document stays live in the plain collection while the first goes to the trash, so
    // there is one of each to tell apart.
    mOrganizer->addDocumentForKeys({keys[1]}, mLibraryKey, mPlainKey);
    mOrganizer->addDocumentForKeys({keys[0]}, mLibraryKey, mTrashKey);
    ASSERT_TRUE(mOrganizer->areDocumentsInTrash());
    // Stored as if the question had been turned off earlier, so the command below acts at once
    // without a box.
    defaults().setObject(1, kEmptyTrashShowMessage);

    sourceList().selectCollection(mPlainKey);
    selectInBrowser(keys[1]);
    QAction *deleteFromTrash = sourceList().action(RKLibraryViewController::Command::DeleteFromTrash);
    EXPECT_FALSE(sourceList().validate(RKLibraryViewController::Command::DeleteFromTrash));
    deleteFromTrash->trigger();
    // The method is also called directly, past the disabled action: it has to refuse by itself
    // when the trash is not the selected collection.
    sourceList().deleteSelectedDocumentFromTrash();
    QVariantMap row;
    // Reading the row back from the database proves that the document still exists, whatever the
    // views show.
    EXPECT_TRUE(mDatabase->readDocumentInfo(row, keys[1]));

    sourceList().selectCollection(mTrashKey);
    selectInBrowser(keys[0]);
    ASSERT_TRUE(sourceList().validate(RKLibraryViewController::Command::DeleteFromTrash));
    deleteFromTrash->trigger();
    EXPECT_FALSE(mDatabase->readDocumentInfo(row, keys[0]));
    // The live document has to survive the real deletion too.
    EXPECT_TRUE(mDatabase->readDocumentInfo(row, keys[1]));
    // Handed a live document, the organizer itself refuses to destroy it.
    mOrganizer->deleteSelectedDocuments(mOrganizer->documentsForKeys({keys[1]}));
    EXPECT_TRUE(mDatabase->readDocumentInfo(row, keys[1]));
}

TEST_F(SourceList, DocumentsDroppedFromTheGridJoinWhatTheDropAllows)
{
    const QStringList keys = documents({"a", "b"});
    RKSourceListModel *model = sourceList().model();
    // Finds the model index of the leaf with this key, or an invalid index when there is none,
    // which the loop below asserts against.
    const auto nodeIndex = [&](const QString &key) {
        for (RKOutlineNode *leaf : model->leaves())
            if (leaf->collectionKey() == key)
                return model->indexForNode(leaf);
        return QModelIndex();
    };
    // Wraps raw bytes as a drag from the grid would carry them, so malformed data can be tried as
    // well.
    const auto payload = [](const QByteArray &bytes) {
        auto *data = new QMimeData;
        data->setData(RKSourceListModel::kDocumentsType, bytes);
        return std::unique_ptr<QMimeData>(data);
    };
    struct Case {
        const char *name;
        QByteArray bytes;
        QString target;
        bool accepted;
    };
    // The cases run in order on one library. The first puts the second document into the plain
    // collection, and the rest must leave that as it is.
    const QList<Case> cases{
        {"onto a collection", RKSourceListModel::encodeDocuments(mLibraryKey, {keys[1]}), mPlainKey, true},
        {"onto its own collection", RKSourceListModel::encodeDocuments(mPlainKey, {keys[1]}), mPlainKey,
         false},
        {"no document", RKSourceListModel::encodeDocuments(mLibraryKey, {}), mPlainKey, false},
        {"not the pasteboard's form", QByteArray("garbage"), mPlainKey, false},
        {"live documents onto the library", RKSourceListModel::encodeDocuments(mLibraryKey, {keys[0]}),
         mLibraryKey, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const auto data = payload(test.bytes);
        const QModelIndex target = nodeIndex(test.target);
        ASSERT_TRUE(target.isValid());
        // Row -1 is Qt's way of saying that the drop is on the target itself. Asking and dropping
        // have to agree, so both are checked against the same answer.
        EXPECT_EQ(model->canDropMimeData(data.get(), Qt::CopyAction, -1, 0, target), test.accepted);
        EXPECT_EQ(model->dropMimeData(data.get(), Qt::CopyAction, -1, 0, target), test.accepted);
        // Between rows is no drop onto a collection.
        EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::CopyAction, 0, 0, target));
    }
    mOrganizer->numberOfDocumentsFromCollectionForKey(mPlainKey);
    // One key proves two things: the accepted drop was stored once, and the refused ones added
    // nothing.
    EXPECT_EQ(mOrganizer->collectionForKey(mPlainKey)->documentKeys(), QStringList{keys[1]});
}

TEST_F(SourceList, ACollectionDraggedToAnotherPlaceInItsSectionStaysThereAfterARestart)
{
    // With these two the plain section has three collections, enough to move one up and down past
    // others.
    collection(QStringLiteral("Beach"), RKCollection::kPlain, {});
    collection(QStringLiteral("City"), RKCollection::kPlain, {});
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(mOrganizer->loadData());
    RKSourceListModel *model = sourceList().model();
    RKOutlineNode *plain = nullptr;
    for (RKOutlineNode *leaf : model->leaves())
        if (leaf->collectionKey() == mPlainKey)
            plain = leaf;
    ASSERT_TRUE(plain);
    RKOutlineNode *section = plain->parentNode();
    // Captures the section pointer by reference, because the pointer is set to a new node after
    // the restart and the lambda must follow it.
    const auto order = [&section] {
        QStringList names;
        for (qsizetype index = 0; index < section->numberOfChildren(); ++index)
            names.append(section->childAtIndex(index)->collectionName());
        return names;
    };
    const QStringList before = order();
    ASSERT_EQ(before.size(), 3);
    RKOutlineNode *last = section->childAtIndex(2);
    // mimeData hands over a new object that the caller has to delete, hence the unique pointer.
    const std::unique_ptr<QMimeData> data(model->mimeData({model->indexForNode(last)}));
    ASSERT_TRUE(data);
    ASSERT_TRUE(data->hasFormat(RKSourceListModel::kNewCollectionType));
    const QModelIndex sectionIndex = model->indexForNode(section);

    // Only between the rows of its own section, and only as a move.
    RKOutlineNode *trash = nullptr;
    for (RKOutlineNode *leaf : model->leaves())
        if (leaf->collectionKey() == mTrashKey)
            trash = leaf;
    ASSERT_TRUE(trash);
    // The drag is the same in all cases, while place, row and action vary. The last one is the
    // sole allowed combination: its own section, a row between others, and a move.
    const struct {
        const char *what;
        QModelIndex parent;
        int row;
        Qt::DropAction action;
        bool accepted;
    } cases[] = {
        {"onto a collection", model->indexForNode(plain), -1, Qt::MoveAction, false},
        {"into another section", model->indexForNode(trash->parentNode()), 0, Qt::MoveAction, false},
        {"as a copy", sectionIndex, 0, Qt::CopyAction, false},
        {"to the top of its section", sectionIndex, 0, Qt::MoveAction, true},
    };
    for (const auto &each : cases)
        EXPECT_EQ(model->canDropMimeData(data.get(), each.action, each.row, 0, each.parent), each.accepted)
            << each.what;
    // Library categories, the trash and sections are not dragged.
    EXPECT_EQ(model->mimeData({model->indexForNode(trash)}), nullptr);
    // A null result means that Qt has nothing to drag, so these rows cannot start a drag at all.
    EXPECT_EQ(model->mimeData({sectionIndex}), nullptr);

    ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, sectionIndex));
    QStringList expected = before;
    // With the order A, B, C, taking row 2 to row 0 gives C, A, B.
    expected.move(2, 0);
    EXPECT_EQ(order(), expected);
    // Down past the next row: counted before the move, it lands after it.
    const std::unique_ptr<QMimeData> again(model->mimeData({model->indexForNode(section->childAtIndex(0))}));
    ASSERT_TRUE(model->dropMimeData(again.get(), Qt::MoveAction, 2, 0, sectionIndex));
    // The target row 2 still counts the dragged row. From C, A, B it means the gap after A, so
    // once C is taken out it lands at index 1: A, C, B.
    expected.move(0, 1);
    EXPECT_EQ(order(), expected);

    // Plays the restart. The tester goes before the model it watches, and the source list before
    // its browser.
    mTester.reset();
    mSourceList.reset();
    mBrowser.reset();
    sourceList();
    // The old section node went with the old model, so the pointer has to be found again before
    // order() reads through it.
    for (RKOutlineNode *leaf : sourceList().model()->leaves())
        if (leaf->collectionKey() == mPlainKey)
            section = leaf->parentNode();
    EXPECT_EQ(order(), expected);
    // The order survives because the keys of all three collections are stored in the defaults.
    EXPECT_EQ(defaults().objectForKey(kNewCollectionKeys).toStringList().size(), 3);
}

TEST_F(SourceList, ANewMovieSelectsTheCategoryThatHoldsEveryMedia)
{
    // Starts on another collection, so that the notification has a selection to change.
    sourceList().selectCollection(mPlainKey);
    // Posted with the organizer as sender and the new document's media type as information.
    platform::NotificationCenter::defaultCenter().post(KNewDocumentIscreatedNotification, mOrganizer,
                                                       {{kDocumentMediaType, 1}});
    // The selection may change in a later turn of the event loop, so the test waits for it.
    ASSERT_TRUE(testsupport::spinUntil([this] { return selectedName() == text("All_Captures"); }));
    EXPECT_EQ(mBrowser->collectionKey(), mLibraryKey);
}

TEST_F(SourceList, ASmartCollectionMadeInTheSheetIsShownAndItsRulesAndNameCanBeEdited)
{
    documents({"red one", "blue two", "red three"});
    sourceList().action(RKLibraryViewController::Command::NewSmartCollection)->trigger();
    // The same handler serves both creating and editing, so this pointer is used again for the
    // edit below.
    RKSmartFolderHandler *sheet = sourceList().smartFolderHandler();
    ASSERT_TRUE(sheet->sheet()->isVisible());
    sheet->titleField()->setText(QStringLiteral("Reds"));
    // A fresh rule reads "Name contains", and its value field is the last view of row 1, so this
    // text alone completes the rule.
    qobject_cast<QLineEdit *>(sheet->ruleEditor()->viewsOfRow(1).last())->setText(QStringLiteral("red"));
    sheet->addRulesToCollection();

    const RKOutlineNode *made = sourceList().selectedNode();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->collectionType(), RKOutlineNode::kSmart);
    EXPECT_EQ(made->collectionName(), QStringLiteral("Reds"));
    // The new collection sits in the smart section, which had no row while there was nothing to
    // show in it.
    EXPECT_EQ(made->parentNode()->collectionType(), RKOutlineNode::kSmart);
    EXPECT_EQ(mBrowser->collectionKey(), made->collectionKey());
    // Two of the three names contain "red".
    EXPECT_EQ(mBrowser->model()->rowCount(), 2);

    // Edited: the sheet shows the stored rule, the new text and name are taken.
    const QString key = made->collectionKey();
    ASSERT_TRUE(sourceList().validate(RKLibraryViewController::Command::EditSmartCollection));
    sourceList().action(RKLibraryViewController::Command::EditSmartCollection)->trigger();
    ASSERT_TRUE(sheet->sheet()->isVisible());
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("Reds"));
    auto *value = qobject_cast<QLineEdit *>(sheet->ruleEditor()->viewsOfRow(1).last());
    ASSERT_TRUE(value);
    EXPECT_EQ(value->text(), QStringLiteral("red"));
    value->setText(QStringLiteral("blue"));
    sheet->titleField()->setText(QStringLiteral("Blues"));
    sheet->addRulesToCollection();
    // The key is unchanged, so the edit altered the existing collection and did not replace it.
    EXPECT_EQ(sourceList().selectedNode()->collectionKey(), key);
    EXPECT_EQ(sourceList().selectedNode()->collectionName(), QStringLiteral("Blues"));
    EXPECT_EQ(mOrganizer->collectionForKey(key)->collectionName(), QStringLiteral("Blues"));
    // The new rule takes effect at once in the browser: just "blue two" matches.
    EXPECT_EQ(mBrowser->model()->rowCount(), 1);

    // Duplicated: a second collection with the same rules, selected.
    sourceList().action(RKLibraryViewController::Command::DuplicateCollection)->trigger();
    const RKOutlineNode *copy = sourceList().selectedNode();
    ASSERT_TRUE(copy);
    // A key of its own makes the copy a separate collection, while the equal row count shows that
    // the rule came along.
    EXPECT_NE(copy->collectionKey(), key);
    EXPECT_EQ(copy->collectionType(), RKOutlineNode::kSmart);
    EXPECT_EQ(mBrowser->model()->rowCount(), 1);
}

TEST_F(SourceList, TheSmartCommandsNeedASmartCollectionAndCancelChangesNothing)
{
    sourceList().selectCollection(mPlainKey);
    // Both commands work on the selected collection and need a smart one; making a new one doesn't
    // depend on the selection.
    for (const auto command : {RKLibraryViewController::Command::EditSmartCollection,
                               RKLibraryViewController::Command::DuplicateCollection})
        EXPECT_FALSE(sourceList().validate(command));
    EXPECT_TRUE(sourceList().validate(RKLibraryViewController::Command::NewSmartCollection));
    // Taken before the sheet opens, to prove that cancelling leaves no half-made row behind.
    const QStringList before = rows();
    sourceList().action(RKLibraryViewController::Command::NewSmartCollection)->trigger();
    sourceList().smartFolderHandler()->cancelSheet();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(selectedName(), QStringLiteral("Trip"));
}

TEST_F(SourceList, TypingSearchesTheSelectedCollectionUntilTheFieldIsEmpty)
{
    documents({"red one", "blue two", "red three"});
    RKNavigationViewHandler search(mOrganizer, &sourceList());
    search.view()->show();
    sourceList().selectCollection(mLibraryKey);
    // The search works within the selected collection, so this has to be the library before any
    // typing.
    ASSERT_EQ(search.selectedCollectionKey(), mLibraryKey);

    // "re" is found in "red one" and "red three", which gives the two rows below. The first typed
    // text also creates a search collection, whose info is read next.
    QTest::keyClicks(search.searchField(), QStringLiteral("re"));
    const QVariantMap info = search.searchCollectionInfo();
    const QString key = info.value(kCollectionKey).toString();
    ASSERT_FALSE(key.isEmpty());
    EXPECT_EQ(info.value(kCollectionType).toInt(), RKCollection::kSearch);
    EXPECT_EQ(info.value(kCollectionName).toString(), QStringLiteral("Untitled"));
    // Being a child of the library is what limits the search to the library's documents.
    EXPECT_EQ(mOrganizer->parentCollectionKeyForCollectionKey(key), mLibraryKey);
    EXPECT_TRUE(mOrganizer->collectionForKey(key));
    EXPECT_EQ(mBrowser->collectionKey(), key);
    EXPECT_EQ(mBrowser->model()->rowCount(), 2);
    // The field now reads "red t", which leaves just "red three". The key is the same as before,
    // so further typing changes the search collection and doesn't add another.
    QTest::keyClicks(search.searchField(), QStringLiteral("d t"));
    EXPECT_EQ(search.searchCollectionInfo().value(kCollectionKey).toString(), key);
    EXPECT_EQ(mBrowser->model()->rowCount(), 1);

    // Emptied: the selected collection again, and the search is gone from the organizer too.
    while (!search.searchField()->text().isEmpty())
        QTest::keyClick(search.searchField(), Qt::Key_Backspace);
    EXPECT_TRUE(search.searchCollectionInfo().isEmpty());
    EXPECT_EQ(mBrowser->collectionKey(), mLibraryKey);
    EXPECT_EQ(mBrowser->model()->rowCount(), 3);
    // The search collection is temporary: leaving it in the organizer would pile up one for each
    // search.
    EXPECT_FALSE(mOrganizer->collectionForKey(key));
}

TEST_F(SourceList, TheSearchOptionsAndAnotherSelection)
{
    documents({"red one", "blue two"});
    RKNavigationViewHandler search(mOrganizer, &sourceList());
    search.view()->show();
    sourceList().selectCollection(mLibraryKey);

    // With the field empty an option only takes the check mark.
    search.searchMenu()->actions().at(2)->trigger();
    EXPECT_EQ(search.searchMenuOptionTag(), 2);
    EXPECT_TRUE(search.searchMenu()->actions().at(2)->isChecked());
    // The check mark moves: the option that had it before must lose it.
    EXPECT_FALSE(search.searchMenu()->actions().at(0)->isChecked());
    EXPECT_TRUE(search.searchCollectionInfo().isEmpty());

    // The name option searches names only.
    search.searchMenu()->actions().at(1)->trigger();
    QTest::keyClicks(search.searchField(), QStringLiteral("blue"));
    EXPECT_EQ(mBrowser->model()->rowCount(), 1);
    // A missing level in this chain gives an empty map or list and no crash, so the size check
    // below is where it would show.
    const QVariantList rules =
        search.searchCollectionInfo().value(kSmartRules).toMap().value(kSmartFilterList).toList();
    ASSERT_EQ(rules.size(), 1);
    // Filter 0 is the document's name. With a single rule, nothing but the name can have matched.
    EXPECT_EQ(rules.first().toMap().value(kSmartFilter).toInt(), 0);
    EXPECT_EQ(rules.first().toMap().value(kSmartValue).toString(), QStringLiteral("blue"));

    // Another collection ends the search and clears the field; the trash shows its empty button.
    sourceList().selectCollection(mTrashKey);
    EXPECT_TRUE(search.searchCollectionInfo().isEmpty());
    EXPECT_TRUE(search.searchField()->text().isEmpty());
    EXPECT_EQ(mBrowser->collectionKey(), mTrashKey);
    // Asks whether the button would show if the view does, so the result doesn't hang on the
    // window's own state.
    EXPECT_TRUE(search.emptyTrashButton()->isVisibleTo(search.view()));
    sourceList().selectCollection(mPlainKey);
    EXPECT_FALSE(search.emptyTrashButton()->isVisibleTo(search.view()));
}

TEST_F(SourceList, TheStatusBarsInfoButtonAsksForTheInformation)
{
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(mOrganizer->loadData());
    // The status bar is reached as a child widget of the source list's view.
    auto *bar = sourceList().view()->findChild<RKStatusViewHandler *>();
    ASSERT_NE(bar, nullptr);
    int asked = 0;
    // The handler takes a reference to a local count, so it is good for the length of this test
    // only.
    sourceList().setInfoRequestHandler([&asked] { ++asked; });
    // The button's picture follows the active window, so the window is activated before the
    // picture is checked.
    ASSERT_TRUE(widgettest::activate(*sourceList().view()));
    ASSERT_TRUE(bar->infoButton()->isVisible());
    EXPECT_FALSE(bar->infoButton()->icon().isNull());
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->infoButton()), QStringLiteral("info_up"));
    bar->infoButton()->click();
    EXPECT_EQ(asked, 1);
    // Pale with the window in the background, as the pull-downs are.
    QWidget other;
    ASSERT_TRUE(widgettest::activate(other));
    // The click test above is over; here the same button just changes its picture because another
    // window is active.
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->infoButton()), QStringLiteral("info_disabled"));
}

TEST_F(SourceList, TheSelectionBarIsDarkOnlyWhileTheOutlineHasTheKeysOfTheActiveWindow)
{
    mOrganizer->resetLibraryState();
    ASSERT_TRUE(mOrganizer->loadData());
    RKOutlineView *outline = sourceList().libraryView();
    auto *bar = sourceList().view()->findChild<RKStatusViewHandler *>();
    ASSERT_NE(bar, nullptr);
    // Row 0 is the library section's heading, so row 1 is the first category, which is selected by
    // default.
    const QModelIndex selected = outline->indexForRow(1);
    ASSERT_TRUE(outline->selectionModel()->isSelected(selected));
    const QRect row = outline->visualRect(selected);
    // The bar's top and bottom lines, right of any text, and the row's lightest point, left of them.
    struct Look {
        int top, bottom, lightest;
    };
    // Grabs the outline anew at each call, so the same lambda measures the bar in each state. The
    // lines are sampled four points from the right edge, clear of the name. The lightest point is
    // sought in the rows between the two border lines and stops 20 points short of that edge.
    const auto look = [&] {
        const QImage shown = outline->viewport()->grab().toImage();
        const int x = shown.width() - 4;
        int lightest = 0;
        for (int y = row.top() + 2; y < row.top() + RKOutlineView::kSelectionBarHeight - 2; ++y)
            for (int at = 0; at < shown.width() - 20; ++at)
                lightest = std::max(lightest, qGray(shown.pixel(at, y)));
        return Look{qGray(shown.pixel(x, row.top())),
                    qGray(shown.pixel(x, row.top() + RKOutlineView::kSelectionBarHeight - 1)), lightest};
    };
    const QString wide = QStringLiteral("A collection whose name goes on far beyond the outline's width");
    // The row number is kept and not the index, because an index may no longer hold after the
    // rename further down.
    const int unselectedRow = outline->rowOfIndex(outline->indexForRow(4));

    ASSERT_TRUE(widgettest::activate(*sourceList().view()));
    // The dark bar needs both an active window and the outline's focus, so the two are set up one
    // after the other.
    outline->setFocus();
    ASSERT_TRUE(testsupport::spinUntil([&] { return outline->hasFocus(); }));
    ASSERT_TRUE(outline->isSelectionBarActive());
    Look active = look();
    // Half-covered grey at the top, black at the bottom, the name white on it.
    EXPECT_NEAR(active.top, 87, 8);
    EXPECT_LT(active.bottom, 8);
    EXPECT_GT(active.lightest, 240);
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->addButton()), QStringLiteral("plus_up"));
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->settingsButton()), QStringLiteral("settings_up"));

    // Another window takes the keys: the pale bar, and the bar's buttons show their inactive pictures.
    QWidget other;
    ASSERT_TRUE(widgettest::activate(other));
    ASSERT_FALSE(outline->isSelectionBarActive());
    Look inactive = look();
    EXPECT_NEAR(inactive.top, 120, 8);
    EXPECT_NEAR(inactive.bottom, 44, 8);
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->addButton()), QStringLiteral("plus_disabled"));
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->settingsButton()), QStringLiteral("settings_disabled"));

    // Back in the source list's window with the keys elsewhere in it: still the pale bar.
    ASSERT_TRUE(widgettest::activate(*sourceList().view()));
    // The focus leaves the outline but stays in the window, which separates the two conditions:
    // the bar turns pale while the add button keeps its active picture.
    sourceList().view()->setFocus();
    outline->clearFocus();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !outline->hasFocus(); }));
    EXPECT_NEAR(look().bottom, 44, 8);
    EXPECT_EQ(RKStatusViewHandler::imageName(bar->addButton()), QStringLiteral("plus_up"));

    // An unselected collection's long name is black and cut before the row's end.
    QModelIndex plain = outline->indexForRow(unselectedRow);
    sourceList().renameCollectionWithGivenName(sourceList().model()->nodeForIndex(plain), wide);
    // Fetched again after the rename, and the name is checked to be sure that it is still the same
    // collection.
    plain = outline->indexForRow(unselectedRow);
    ASSERT_EQ(plain.data().toString(), wide);
    const QRect plainRow = outline->visualRect(plain);
    const QImage shown = outline->viewport()->grab().toImage();
    // lastDark ends as the rightmost dark point of the row. It starts at -1, so a row without any
    // dark text fails the first check below.
    int lastDark = -1, lightest = 0;
    for (int y = plainRow.top(); y < plainRow.top() + RKSourceListModel::kLeafHeight; ++y)
        for (int x = plainRow.left() + 16; x < shown.width(); ++x) {
            const int grey = qGray(shown.pixel(x, y));
            lightest = std::max(lightest, grey);
            if (grey < 80)
                lastDark = std::max(lastDark, x);
        }
    EXPECT_GT(lastDark, plainRow.left() + 60);
    // The name is far wider than the outline, so dark points near the right edge would mean that
    // it runs on uncut.
    EXPECT_LT(lastDark, shown.width() - 20);
    // No near-white point in the row: the white lettering belongs to the selected row alone.
    EXPECT_LT(lightest, 200);
}
