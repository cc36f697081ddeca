/*
 * Tests the info panel from its formatting helpers up to whole editing sessions. The helpers are
 * fed tables of inputs; the other tests select rows in the grid, edit the panel's fields and
 * compare the widgets with the stored rows. Much of it pins down when a typed value is written and
 * to which documents: a single document takes it when editing ends or the selection moves, while
 * several take it when the field's box is unticked or when none of them stays selected. The type
 * menu, the read-only trash, placeholders, share history and pixel sizes are checked around that
 * rule.
 */
#include "InfoControllerFixture.h"

#include "Document/GeometryStrings.h"
#include "Document/RKDocument.h"
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Library/RKDatabaseInterface.h"
#include "Library/Views/RKBrowserModel.h"
#include "Library/Views/RKIKBrowserview.h"
#include "Library/Views/RKInfoController.h"
#include "Library/Views/RKInfoTextViewWithPlaceHolder.h"
#include "Library/Views/RKThumbnailViewController.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

TEST(InfoPanel, SizesOnDiskStepByThousandsWithAtMostTwoDecimals)
{
    // The unit changes above 1000, not at it: 1000 is still shown in bytes and 1001 is the first
    // KB. Trailing zeros are dropped, so 1001 / 1000 = 1.001 shows as "1", 1500000 as "1.5" and
    // 1234567 as "1.23".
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
    // A tag matches when it begins with the typed text once case and accents are ignored on both
    // sides: "ete" finds "Été", and "Ét" finds "etching" too. "SEAS" leaves out "Sea", which is
    // shorter than what was typed. Matches keep the library's order, and an empty text offers
    // nothing rather than everything.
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
    // Tagging the first document puts "Seaside" and "harbour" into the library, which gives the
    // second document something to be offered.
    type(mInfo->tagsField(), QStringLiteral("Seaside, harbour"));
    select({1});
    const QString second = mBrowser->model()->keyAt(1);

    QLineEdit *tags = mInfo->tagsField();
    // Key clicks need a focused field, and activating a window may take effect later, so the focus
    // is awaited. Real keys are used because type() would set the whole text at once and end the
    // edit straight away.
    tags->window()->activateWindow();
    tags->setFocus();
    ASSERT_TRUE(testsupport::spinUntil([&] { return tags->hasFocus(); }));
    QTest::keyClicks(tags, QStringLiteral("boats, se"));
    QAbstractItemView *offered = mInfo->tagCompleter()->popup();
    ASSERT_TRUE(testsupport::spinUntil([&] { return offered->isVisible(); }));
    // The match is made on the text after the last comma: from "boats, se" that is "se", which
    // fits "Seaside" but not "harbour".
    ASSERT_EQ(offered->model()->rowCount(), 1);
    EXPECT_EQ(offered->model()->index(0, 0).data().toString(), QStringLiteral("Seaside"));
    // Nothing is written while the list is up.
    EXPECT_TRUE(mBrowser->documentAtIndex(1)->documentInfo().documentTags().isEmpty());

    // While the list is open its keys go to the popup: Down moves to the single row and Return
    // accepts it.
    QTest::keyClick(offered, Qt::Key_Down);
    QTest::keyClick(offered, Qt::Key_Return);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !offered->isVisible(); }));
    // The choice replaces just the unfinished last tag. "boats, " stays as typed, and the capital
    // S comes from the library's spelling.
    EXPECT_EQ(tags->text(), QStringLiteral("boats, Seaside"));
    // The end of editing is sent by hand, and the tags are expected in the document after it.
    emit tags->editingFinished();
    EXPECT_EQ(mBrowser->documentAtIndex(1)->documentInfo().documentTags(),
              (QStringList{QStringLiteral("boats"), QStringLiteral("Seaside")}));
    // Writing the tags must not have reordered the grid, or the checks on row 1 would have looked
    // at another document.
    EXPECT_EQ(mBrowser->model()->keyAt(1), second);
}

TEST_F(InfoController, OneDocumentsFieldsAreWrittenAsTheirEditingEndsAndBeforeTheSelectionMoves)
{
    const QStringList keys = documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0});
    const QString first = mBrowser->model()->keyAt(0);
    EXPECT_EQ(mInfo->nameField()->text(), mBrowser->documentAtIndex(0)->documentName());
    // isVisible is true only if the parents are shown as well, so checks of this kind rely on
    // SetUp having shown the panel.
    EXPECT_FALSE(mInfo->titleCheckbox()->isVisible());

    type(mInfo->titleField(), QStringLiteral("Harbour"));
    type(mInfo->tagsField(), QStringLiteral("sea, boats,sea"));
    EXPECT_EQ(stored(first, kDocumentTitle).toString(), QStringLiteral("Harbour"));
    // "sea, boats,sea" is split at the commas and trimmed, and the repeated "sea" is dropped; the
    // rest keep the order in which they were typed.
    EXPECT_EQ(mBrowser->documentAtIndex(0)->documentInfo().documentTags(),
              (QStringList{QStringLiteral("sea"), QStringLiteral("boats")}));

    // Typed but not ended: the next selection writes it to the document it was typed for.
    mInfo->urlField()->setText(QStringLiteral("https://example.org/a"));
    emit mInfo->urlField()->textEdited(mInfo->urlField()->text());
    select({1});
    EXPECT_EQ(stored(first, kDocumentURL).toString(), QStringLiteral("https://example.org/a"));
    EXPECT_EQ(stored(mBrowser->model()->keyAt(1), kDocumentURL).toString(), QString());
    // The field now shows the second document's own empty address, so the text typed for the first
    // has not been carried over.
    EXPECT_EQ(mInfo->urlField()->text(), QString());
}

TEST_F(InfoController, ATickedFieldGoesToEveryShownDocumentWhenUntickedAndAnUntouchedOneToNone)
{
    const QStringList keys = documents({"a", "b", "c"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    // Row 1 is left out between the two selected rows, so a write that went to a range of rows
    // instead of the selection would show.
    select({0, 2});
    EXPECT_TRUE(mInfo->titleCheckbox()->isVisible());
    EXPECT_FALSE(mInfo->titleField()->isEnabled());

    mInfo->titleCheckbox()->setChecked(true);
    EXPECT_TRUE(mInfo->titleField()->isEnabled());
    mInfo->titleField()->setText(QStringLiteral("Trip"));
    emit mInfo->titleField()->textEdited(QStringLiteral("Trip"));
    // Unticking is what writes the value: no editingFinished has been sent for the title.
    mInfo->titleCheckbox()->setChecked(false);
    // The tags box is ticked and unticked with nothing typed in between, so no tags are expected
    // in any of the three rows.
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
    // Title and description become read-only, while the name field is disabled altogether, so two
    // different properties are checked.
    EXPECT_TRUE(mInfo->titleField()->isReadOnly());
    EXPECT_TRUE(mInfo->descriptionField()->isReadOnly());
    EXPECT_FALSE(mInfo->nameField()->isEnabled());
}

TEST_F(InfoController, TheShareHistoryListsEachWayOutOnceAndCopiesTheShownDocumentsOwnAddress)
{
    documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    const auto shown = mBrowser->documentAtIndex(1);
    // The table follows the order of this list: 0 is shown as "Dragged out", 1 as "Flickr" and 6
    // as "Tumblr". 20 has an empty name but still takes a row, which makes four.
    shown->documentInfo().setDocumentSharedBy({0, 1, 20, 6});
    shown->documentInfo().setDocumentUploadURLs(
        {{QStringLiteral("flickr"), QStringLiteral("https://f.example/1")}});
    // The editor shows the other document, with an address of its own for the same service.
    const auto active = mBrowser->documentAtIndex(0);
    active->documentInfo().setDocumentUploadURLs(
        {{QStringLiteral("flickr"), QStringLiteral("https://f.example/0")}});
    RKEngine::sharedEngine()->setActiveDocument(active);
    select({1});
    // Selecting a row can change the engine's active document, so the other document is made
    // active again before the table is read.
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
    // The clipboard is emptied first so that text left there earlier cannot satisfy the check.
    QGuiApplication::clipboard()->clear();
    // Both documents have an address for this service. The button must copy the shown document's,
    // which ends in 1, and not the active document's, which ends in 0.
    static_cast<QToolButton *>(table->itemWidget(table->topLevelItem(1), 1))->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://f.example/1"));
}

TEST_F(InfoController, TheTypePopUpOffersTheMenuOfTheDocumentsMediaTypeAndAChosenTypeIsStoredAtOnce)
{
    documents({"picture"});
    addDocumentRows({"movie"}, 1);
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    // The grid's order is not assumed. With just two rows, 0 and 1, the picture's row is whatever
    // the movie's is not: 1 - movieRow.
    const int movieRow = mBrowser->documentAtIndex(0)->documentMediaType() == 1 ? 0 : 1;
    const int pictureRow = 1 - movieRow;
    QComboBox *popUp = mInfo->typePopUp();
    // Collects the type stored with each item in menu order, so the comparison below covers the
    // order of the menu as well as its content.
    const auto offered = [&] {
        QList<int> types;
        for (int item = 0; item < popUp->count(); ++item)
            types.append(popUp->itemData(item).toInt());
        return types;
    };
    struct Case {
        int row;
        QList<int> types;
    };
    for (const Case &shown : {Case{pictureRow, {0, 1, 2, 3, 6, 7}}, Case{movieRow, {4, 5, 3, 8, 9}}}) {
        select({shown.row});
        EXPECT_EQ(offered(), shown.types) << shown.row;
        EXPECT_TRUE(popUp->isEnabled());
        EXPECT_TRUE(mInfo->typeLabel()->isVisible());
        // A single document has the plain label; the tick box takes its place when several
        // documents can be given a type together.
        EXPECT_FALSE(mInfo->typeCheckbox()->isVisible());
        // The document's own type is the item shown: a picture's 0, a movie's 0 is in no item of its menu.
        EXPECT_EQ(popUp->currentIndex(), shown.row == pictureRow ? 0 : -1);
    }

    // Chosen for the movie: stored before anything else happens, the tags typed with it too.
    mInfo->tagsField()->setText(QStringLiteral("clip"));
    emit mInfo->tagsField()->textEdited(QStringLiteral("clip"));
    popUp->setCurrentIndex(popUp->findData(9));
    // QComboBox emits activated for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit popUp->activated(popUp->currentIndex());
    const QString movie = mBrowser->model()->keyAt(movieRow);
    EXPECT_EQ(stored(movie, kDocumentType).toInt(), 9);
    // The tags were typed but their editing never ended, so it is the choice of a type that had
    // them written too.
    EXPECT_EQ(mBrowser->documentAtIndex(movieRow)->documentInfo().documentTags(),
              QStringList{QStringLiteral("clip")});
    EXPECT_EQ(stored(mBrowser->model()->keyAt(pictureRow), kDocumentType).toInt(), 0);
}

TEST(InfoPanel, TheMovieTypeMenuHasNoTrimmedMovieOnTheOlderSystems)
{
    // qgetenv gives a null array for a variable that is not set, which lets the end of the test
    // tell "unset it" from "put the old value back". The environment belongs to the whole process,
    // so a value left behind would reach later tests.
    const QByteArray saved = qgetenv("RAVIK_OS_PRODUCT_VERSION");
    // The menu is asked for again on each call, so every pass sees the version set just before it.
    const auto types = [] {
        QList<int> found;
        for (const auto &item : RKInfoController::typeMenuItems(1))
            found.append(item.first);
        return found;
    };
    // Type 5 is offered from 10.9 on. "10.12" checks that the parts are compared as numbers:
    // compared as text it would sort before "10.9" and lose the item.
    for (const auto &[version, trimmed] : {std::pair{"10.8", false}, {"10.9", true}, {"10.12", true}}) {
        qputenv("RAVIK_OS_PRODUCT_VERSION", version);
        EXPECT_EQ(types().contains(5), trimmed) << version;
    }
    if (saved.isNull())
        qunsetenv("RAVIK_OS_PRODUCT_VERSION");
    else
        qputenv("RAVIK_OS_PRODUCT_VERSION", saved);
}

TEST_F(InfoController, SeveralDocumentsOfOneMediaTypeTakeATickedTypeAndMixedOnesShowTheLabelAlone)
{
    documents({"a", "b", "c"});
    addDocumentRows({"movie"}, 1);
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    QList<int> pictures;
    int movie = -1;
    for (int row = 0; row < 4; ++row)
        if (mBrowser->documentAtIndex(row)->documentMediaType() == 1)
            movie = row;
        else
            pictures.append(row);
    // The code below indexes pictures from 0 to 2, so the test stops here if there are not exactly
    // three.
    ASSERT_EQ(pictures.size(), 3);

    // The movie with a picture: no menu fits both.
    select(pictures[0] < movie ? QList<int>{pictures[0], movie} : QList<int>{movie, pictures[0]});
    EXPECT_FALSE(mInfo->typeCheckbox()->isVisible());
    EXPECT_TRUE(mInfo->typeLabel()->isVisible());
    EXPECT_FALSE(mInfo->typePopUp()->isEnabled());
    EXPECT_EQ(mInfo->typePopUp()->currentIndex(), -1);

    // Two pictures: the box, unticked, and the pop-up usable only while it is ticked.
    select({pictures[1], pictures[2]});
    EXPECT_TRUE(mInfo->typeCheckbox()->isVisible());
    EXPECT_FALSE(mInfo->typeCheckbox()->isChecked());
    EXPECT_FALSE(mInfo->typeLabel()->isVisible());
    EXPECT_FALSE(mInfo->typePopUp()->isEnabled());
    EXPECT_EQ(mInfo->typePopUp()->currentIndex(), -1);
    mInfo->typeCheckbox()->setChecked(true);
    EXPECT_TRUE(mInfo->typePopUp()->isEnabled());
    // The index is looked up by the type stored with the item, so the test does not depend on the
    // item's position or its localized text.
    mInfo->typePopUp()->setCurrentIndex(mInfo->typePopUp()->findData(2));
    emit mInfo->typePopUp()->activated(mInfo->typePopUp()->currentIndex());
    // Several take it when the selection moves on.
    for (const int row : {pictures[1], pictures[2]})
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentType).toInt(), 0);
    select({pictures[0]});
    for (const int row : {pictures[1], pictures[2]})
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentType).toInt(), 2) << row;
    // Neither the picture selected now nor the movie was among the two shown when the type was
    // chosen, so both keep type 0.
    EXPECT_EQ(stored(mBrowser->model()->keyAt(pictures[0]), kDocumentType).toInt(), 0);
    EXPECT_EQ(stored(mBrowser->model()->keyAt(movie), kDocumentType).toInt(), 0);
}

TEST_F(InfoController, SeveralDocumentsShowNoValuesBlankSizesAndAReadOnlyDescriptionUntilTicked)
{
    documents({"a", "b"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    // One of the two has a description of its own, so the empty field below shows that the panel
    // hides a single document's value and does not merely lack one.
    mBrowser->documentAtIndex(0)->documentInfo().updateDescription(QStringLiteral("first"),
                                                                   mBrowser->model()->keyAt(0));
    select({0, 1});
    const QString several = platform::localized(QStringLiteral("MultipleSelection"));
    for (QLineEdit *field :
         {mInfo->nameField(), mInfo->titleField(), mInfo->urlField(), mInfo->tagsField()}) {
        EXPECT_FALSE(field->isEnabled()) << field->objectName().toStdString();
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_EQ(field->placeholderText(), several);
    }
    for (QLabel *field : {mInfo->dateField(), mInfo->pixelSizeField(), mInfo->fileSizeField()})
        EXPECT_EQ(field->text(), QStringLiteral("--"));
    for (QCheckBox *box : {mInfo->titleCheckbox(), mInfo->urlCheckbox(), mInfo->tagsCheckbox(),
                           mInfo->descriptionCheckbox()}) {
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(box->isChecked());
    }
    EXPECT_TRUE(mInfo->descriptionField()->toPlainText().isEmpty());
    EXPECT_TRUE(mInfo->descriptionField()->isReadOnly());

    mInfo->descriptionCheckbox()->setChecked(true);
    EXPECT_FALSE(mInfo->descriptionField()->isReadOnly());
    // QPlainTextEdit emits textChanged for changes made from code as well, so no signal has to be
    // sent by hand as for the line edits.
    mInfo->descriptionField()->setPlainText(QStringLiteral("Both at the harbour"));
    mInfo->descriptionCheckbox()->setChecked(false);
    EXPECT_TRUE(mInfo->descriptionField()->isReadOnly());
    // Both rows take the typed text, and in row 0 it replaces "first".
    for (const int row : {0, 1})
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentDescription).toString(),
                  QStringLiteral("Both at the harbour"))
            << row;
}

TEST_F(InfoController, ATickedFieldStaysWhileAShownDocumentStaysShownAndGoesToTheDocumentsShownThen)
{
    documents({"a", "b", "c", "d"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0, 1});
    mInfo->titleCheckbox()->setChecked(true);
    mInfo->titleField()->setText(QStringLiteral("Pier"));
    emit mInfo->titleField()->textEdited(QStringLiteral("Pier"));

    // One of the two stays selected with another: the field stays ticked and as typed.
    select({1, 2});
    EXPECT_TRUE(mInfo->titleCheckbox()->isChecked());
    EXPECT_TRUE(mInfo->titleField()->isEnabled());
    EXPECT_EQ(mInfo->titleField()->text(), QStringLiteral("Pier"));
    mInfo->titleCheckbox()->setChecked(false);
    // The documents shown at the moment of unticking take the value. Row 0 had left the selection
    // by then and gets nothing, although it was shown while the title was typed; row 2 joined
    // later and does get it.
    const QStringList expected{QString(), QStringLiteral("Pier"), QStringLiteral("Pier"), QString()};
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentTitle).toString(), expected[row]) << row;

    // None of them stays: what was typed goes to the two shown, and the panel starts again for the others.
    mInfo->urlCheckbox()->setChecked(true);
    mInfo->urlField()->setText(QStringLiteral("https://example.org/pier"));
    emit mInfo->urlField()->textEdited(mInfo->urlField()->text());
    select({0, 3});
    EXPECT_FALSE(mInfo->urlCheckbox()->isChecked());
    EXPECT_TRUE(mInfo->urlField()->text().isEmpty());
    // Rows 1 and 2 were still shown when the address was typed. The move to rows 0 and 3 wrote it
    // to them without the box being unticked, and the new rows stay empty.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(stored(mBrowser->model()->keyAt(row), kDocumentURL).toString(),
                  row == 1 || row == 2 ? QStringLiteral("https://example.org/pier") : QString())
            << row;
}

// From two selected documents to one of them: a click on the one that stays (the grid's own way of
// narrowing a selection) keeps what was typed for both; any other way gives it to the one shown only.
TEST_F(InfoController, FromTwoDocumentsToOneWhatWasTypedGoesToBothOnlyWhenTheClickLandedOnTheOneKept)
{
    documents({"a", "b", "c"});
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    QAbstractItemView *grid = mBrowser->thumbnailBrowser();
    // A size of its own gives the grid room to lay out its cells, so that the click below lands on
    // a visible one.
    grid->resize(600, 400);
    for (const bool clicked : {true, false}) {
        const QString title = clicked ? QStringLiteral("Clicked") : QStringLiteral("Chosen");
        select({0, 1});
        mInfo->titleCheckbox()->setChecked(true);
        mInfo->titleField()->setText(title);
        emit mInfo->titleField()->textEdited(title);
        if (clicked) {
            const QPoint cell = grid->visualRect(mBrowser->model()->index(1)).center();
            // Item views take their mouse events on the viewport, and visualRect is in the
            // viewport's coordinates, so the click is sent there and not to the grid itself.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
            ASSERT_TRUE(testsupport::spinUntil([&] { return mInfo->shownDocuments().size() == 1; }));
        } else {
            select({1});
        }
        EXPECT_EQ(mInfo->shownDocuments().first()->documentKey(), mBrowser->model()->keyAt(1));
        EXPECT_EQ(stored(mBrowser->model()->keyAt(1), kDocumentTitle).toString(), title);
        // Both passes use the same library. In the second, row 0 still holds "Clicked" from the
        // first, which shows that "Chosen" went to row 1 alone.
        EXPECT_EQ(stored(mBrowser->model()->keyAt(0), kDocumentTitle).toString(),
                  clicked ? title : QStringLiteral("Clicked"))
            << clicked;
    }
}

TEST_F(InfoController, TheDescriptionDrawsThePlaceholderOfWhatIsShownWhileItCannotBeEdited)
{
    documents({"a", "b"});
    const auto view = [&] { return mInfo->descriptionView(); };
    const QString several = platform::localized(QStringLiteral("MultipleSelection"));
    const QString none = platform::localized(QStringLiteral("NoSelection"));
    // What the view's paint adds to its empty face.
    const auto drawsText = [&] {
        const QImage face = view()->viewport()->grab().toImage();
        // The background is sampled two pixels in from the bottom right corner, where no text is
        // expected, and one pixel of another colour counts as text drawn. This works only while
        // the view holds no text of its own.
        const QRgb background = face.pixel(face.width() - 2, face.height() - 2);
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                if (face.pixel(x, y) != background)
                    return true;
        return false;
    };

    // The empty trash, nothing selected: no selection.
    mBrowser->loadDataForSelectedCollection(mTrashKey);
    select({});
    EXPECT_EQ(view()->placeholderShown(), none);
    EXPECT_TRUE(drawsText());
    EXPECT_TRUE(view()->isPlaceholderDrawn());

    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    select({0, 1});
    EXPECT_EQ(view()->placeholderShown(), several);
    EXPECT_TRUE(drawsText());
    EXPECT_TRUE(view()->isPlaceholderDrawn());
    // Ticking the box makes the description editable, and the placeholder goes although nothing
    // has been typed yet.
    mInfo->descriptionCheckbox()->setChecked(true);
    EXPECT_EQ(view()->placeholderShown(), QString());
    EXPECT_FALSE(drawsText());
    EXPECT_FALSE(view()->isPlaceholderDrawn());

    select({0});
    EXPECT_EQ(view()->placeholderShown(), QString());
    EXPECT_FALSE(view()->isPlaceholderDrawn());

    // A document of a trash that holds documents: no text, and no placeholder either.
    mOrganizer->numberOfDocumentsFromCollectionForKey(mLibraryKey);
    ASSERT_EQ(mOrganizer->deleteDocumentAtIndices({0}, mLibraryKey), 101);
    mOrganizer->undoManager()->removeAllActions();
    mBrowser->loadDataForSelectedCollection(mTrashKey);
    select({0});
    // The same document was shown a moment ago, from the library: the panel has taken the trash once its
    // fields are read only.
    ASSERT_TRUE(testsupport::spinUntil([&] { return mInfo->titleField()->isReadOnly(); }));
    EXPECT_EQ(view()->placeholderShown(), QString());
    EXPECT_FALSE(drawsText());
    // In this test isPlaceholderDrawn follows whether the view can be edited, not whether text
    // appeared. For a single trashed document the placeholder is an empty string, so the flag is
    // true while the face stays blank.
    EXPECT_TRUE(view()->isPlaceholderDrawn());
}

TEST_F(InfoController,
       APictureWhoseRowKnowsNoSizeShowsAndStoresItsOwnAndTheActiveOnesIsStoredAgainAfterAResize)
{
    const QStringList keys = documents({"a", "b"});
    // Writes a plain picture into the document's package, named after the document. The result is
    // false if the folder or the file could not be made, and the image is not saved when the
    // folder failed.
    const auto drawPicture = [&](const char *name, QSize size) {
        const QString folder = packagePath(QString::fromLatin1(name)) + u'/' + kOriginalImageFolder;
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        return QDir().mkpath(folder) &&
               image.save(folder + u'/' + QString::fromLatin1(name) + QStringLiteral(".png"));
    };
    // Just "a" gets a picture file; "b" has none, so its size stays unknown and its field shows
    // "--" at the end.
    ASSERT_TRUE(drawPicture("a", {320, 200}));
    mBrowser->loadDataForSelectedCollection(mLibraryKey);
    const int row = mBrowser->model()->keyAt(0) == keys[0] ? 0 : 1;
    select({row});
    EXPECT_EQ(mInfo->pixelSizeField()->text(), QStringLiteral("320 x 200 px"));
    // Showing the picture was enough to have its size stored: nothing was typed and the document
    // was not opened.
    EXPECT_EQ(stored(keys[0], kDocumentSize).toString(), GeometryStrings::stringFromSize(QSizeF(320, 200)));

    // The picture opened, and its canvas made larger: stored and shown.
    const auto picture = std::dynamic_pointer_cast<RKImageDocument>(mBrowser->documentAtIndex(row));
    ASSERT_TRUE(picture);
    RKEngine::sharedEngine()->setActiveDocument(picture);
    // The picture may finish loading later, and the canvas is needed for the resize below, so both
    // are awaited.
    ASSERT_TRUE(testsupport::spinUntil([&] { return picture->isLoaded() && picture->getCanvasObject(); }));
    const auto canvas = std::dynamic_pointer_cast<RKCanvasObject>(picture->getCanvasObject());
    ASSERT_TRUE(canvas);
    const auto resizeTo = [&](QSizeF size) {
        canvas->setCanvasRect(QRectF(QPointF(0, 0), size));
        // Setting the rectangle is followed by the resize notification, posted by hand with the
        // canvas as its object, as that object tells listeners whose canvas has changed.
        platform::NotificationCenter::defaultCenter().post(kCanvasDidResizeNotificationKey, canvas.get());
    };
    resizeTo({400, 300});
    EXPECT_TRUE(testsupport::spinUntil(
        [&] { return mInfo->pixelSizeField()->text() == QStringLiteral("400 x 300 px"); }));
    EXPECT_EQ(stored(keys[0], kDocumentSize).toString(), GeometryStrings::stringFromSize(QSizeF(400, 300)));

    // Another document selected is the active one: a resize of the one before stores nothing for it.
    select({1 - row});
    // The active document may change some time after the selection, so the test waits for it; a
    // resize sent earlier would still count for the old one.
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return RKEngine::sharedEngine()->getActiveDocument() != picture; }));
    // The local shared pointers keep the first picture's canvas alive, so it can still be resized
    // after its document has stopped being the active one.
    resizeTo({500, 400});
    EXPECT_EQ(mInfo->pixelSizeField()->text(), QStringLiteral("--"));
    // The row keeps 400 x 300 from the time when the picture was active; the later 500 x 400 is
    // not stored.
    EXPECT_EQ(stored(keys[0], kDocumentSize).toString(), GeometryStrings::stringFromSize(QSizeF(400, 300)));
}
