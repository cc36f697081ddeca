#include "InfoControllerFixture.h"

#include "Document/RKDocument.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

TEST(InfoPanel, SizesOnDiskStepByThousandsWithAtMostTwoDecimals)
{
    const struct {
        qint64 bytes;
        const char *shown;
    } cases[] = {{0, "0 B"},          {1000, "1000 B"},     {1001, "1 KB"},
                 {1500000, "1.5 MB"}, {1234567, "1.23 MB"}, {2000000000000, "2 TB"}};
    for (const auto &item : cases)
        EXPECT_EQ(RKInfoController::readableStringForFileSizeInBytes(item.bytes), QLatin1String(item.shown))
            << item.bytes;
}

TEST(InfoPanel, TagCompletionsAreTheLibrarysTagsThatBeginAsTypedWhateverTheirCaseAndAccents)
{
    const QStringList library{QStringLiteral("Été"), QStringLiteral("etching"), QStringLiteral("Sea"),
                              QStringLiteral("seaside"), QStringLiteral("boats")};
    const struct {
        const char *typed;
        QStringList offered;
    } cases[] = {
        {"se", {QStringLiteral("Sea"), QStringLiteral("seaside")}},
        {"SEAS", {QStringLiteral("seaside")}},
        {"ete", {QStringLiteral("Été")}},
        {"Ét", {QStringLiteral("Été"), QStringLiteral("etching")}},
        {"x", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RKInfoController::tagCompletions(library, QString::fromUtf8(c.typed)), c.offered)
            << c.typed;
    EXPECT_TRUE(RKInfoController::tagCompletions({}, QStringLiteral("se")).isEmpty());
}

TEST_F(InfoController, TheStartOfALibraryTagTypedAfterAnotherOffersItAndChoosingItCompletesTheLastTag)
{
    documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0});
    type(mInfo->tagsField(), QStringLiteral("Seaside, harbour"));
    select({1});
    const QString second = mBrowser->model()->keyAt(1);

    QLineEdit *tags = mInfo->tagsField();
    tags->window()->activateWindow();
    tags->setFocus();
    ASSERT_TRUE(testsupport::spinUntil([&] { return tags->hasFocus(); }));
    QTest::keyClicks(tags, QStringLiteral("boats, se"));
    QAbstractItemView *offered = mInfo->tagCompleter()->popup();
    ASSERT_TRUE(testsupport::spinUntil([&] { return offered->isVisible(); }));
    ASSERT_EQ(offered->model()->rowCount(), 1);
    EXPECT_EQ(offered->model()->index(0, 0).data().toString(), QStringLiteral("Seaside"));
    // Nothing is written while the list is up.
    EXPECT_TRUE(mBrowser->documentAtIndex(1)->documentInfo().documentTags().isEmpty());

    QTest::keyClick(offered, Qt::Key_Down);
    QTest::keyClick(offered, Qt::Key_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !offered->isVisible(); }));
    EXPECT_EQ(tags->text(), QStringLiteral("boats, Seaside"));
    emit tags->editingFinished();
    EXPECT_EQ(mBrowser->documentAtIndex(1)->documentInfo().documentTags(),
              (QStringList{QStringLiteral("boats"), QStringLiteral("Seaside")}));
    EXPECT_EQ(mBrowser->model()->keyAt(1), second);
}

TEST_F(InfoController, OneDocumentsFieldsAreWrittenAsTheirEditingEndsAndBeforeTheSelectionMoves)
{
    const QStringList keys = documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0});
    const QString first = mBrowser->model()->keyAt(0);
    EXPECT_EQ(mInfo->nameField()->text(), mBrowser->documentAtIndex(0)->documentName());
    EXPECT_FALSE(mInfo->titleCheckbox()->isVisible());

    type(mInfo->titleField(), QStringLiteral("Harbour"));
    type(mInfo->tagsField(), QStringLiteral("sea, boats,sea"));
    EXPECT_EQ(stored(first, kDocumentTitle).toString(), QStringLiteral("Harbour"));
    EXPECT_EQ(mBrowser->documentAtIndex(0)->documentInfo().documentTags(),
              (QStringList{QStringLiteral("sea"), QStringLiteral("boats")}));

    // Typed but not ended: the next selection writes it to the document it was typed for.
    mInfo->urlField()->setText(QStringLiteral("https://example.org/a"));
    emit mInfo->urlField()->textEdited(mInfo->urlField()->text());
    select({1});
    EXPECT_EQ(stored(first, kDocumentURL).toString(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(stored(mBrowser->model()->keyAt(1), kDocumentURL).toString(), QString());
    EXPECT_EQ(mInfo->urlField()->text(), QString());
}

TEST_F(InfoController, ATickedFieldGoesToEveryShownDocumentWhenUntickedAndAnUntouchedOneToNone)
{
    const QStringList keys = documents({"a", "b", "c"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0, 2});
    EXPECT_TRUE(mInfo->titleCheckbox()->isVisible());
    EXPECT_FALSE(mInfo->titleField()->isEnabled());

    mInfo->titleCheckbox()->setChecked(true);
    EXPECT_TRUE(mInfo->titleField()->isEnabled());
    mInfo->titleField()->setText(QStringLiteral("Trip"));
    emit mInfo->titleField()->textEdited(QStringLiteral("Trip"));
    mInfo->titleCheckbox()->setChecked(false);
    mInfo->tagsCheckbox()->setChecked(true);
    mInfo->tagsCheckbox()->setChecked(false);
    for (const int row : {0, 2})
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentTitle).toString(), QStringLiteral("Trip"));
    EXPECT_EQ(stored(mBrowser->model()->keyAt(1), kDocumentTitle).toString(), QString());
    for (const int row : {0, 1, 2})
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentTags).toString(), QString());
}

TEST_F(InfoController, DocumentsInTheTrashAreShownReadOnly)
{
    documents({"a"});
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, mLibraryKey), 101);
    mOrganizer->undoManager()->removeAllActions();
    mBrowser->loadDataForSelectedCollection(mTrashKey);
    select({0});
    EXPECT_TRUE(mInfo->titleField()->isReadOnly());
    EXPECT_TRUE(mInfo->descriptionField()->isReadOnly());
    EXPECT_FALSE(mInfo->nameField()->isEnabled());
}

TEST_F(InfoController, TheShareHistoryListsEachWayOutOnceAndCopiesTheShownDocumentsOwnAddress)
{
    documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    const auto shown = mBrowser->documentAtIndex(1);
    shown->documentInfo().setDocumentSharedBy({0, 1, 20, 6});
    shown->documentInfo().setDocumentUploadURLs(
        {{QStringLiteral("flickr"), QStringLiteral("https://f.example/1")}});
    // The editor shows the other document, with an address of its own for the same service.
    const auto active = mBrowser->documentAtIndex(0);
    active->documentInfo().setDocumentUploadURLs(
        {{QStringLiteral("flickr"), QStringLiteral("https://f.example/0")}});
    RKEngine::sharedEngine()->setActiveDocument(active);
    select({1});
    RKEngine::sharedEngine()->setActiveDocument(active);

    QTreeWidget *table = mInfo->sharedByTable();
    ASSERT_EQ(table->topLevelItemCount(), 4);
    const QStringList names{platform::localized(QStringLiteral("Dragged out")), QStringLiteral("Flickr"),
                            QString(), QStringLiteral("Tumblr")};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(table->topLevelItem(row)->text(0), names[row]) << row;
        // Only the service that gave an address has its button.
        EXPECT_EQ(table->itemWidget(table->topLevelItem(row), 1) != nullptr, row == 1) << row;
    }
    QGuiApplication::clipboard()->clear();
    static_cast<QToolButton *>(table->itemWidget(table->topLevelItem(1), 1))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://f.example/1"));
}
