// Documents dragged out of the library onto the canvas, as the library writes the drag: the collection's
// key, then the document keys.
#include "Document/RKDocumentKeys.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEventManager.h"
#include "Library/RKDatabaseKeys.h"
#include "Platform/Foundation/PropertyList.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "support/Library/OrganizerFixture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

// Pairs a library on disk, where the dragged documents live, with a separate white picture open on
// the canvas to receive them. The target never enters the library.
class RKEditorLibraryDropTest : public OrganizerFixture {
protected:
    void SetUp() override
    {
        OrganizerFixture::SetUp();
        engine = RKEngine::sharedEngine();
        // The engine is shared by the whole process, so event handlers left by earlier tests are
        // cleared first.
        engine->getEventManager()->cleanup();
        QImage white(400, 300, QImage::Format_ARGB32_Premultiplied);
        white.fill(Qt::white);
        target = std::make_shared<RKImageDocument>();
        target->initializeDocumentMembersWithImage(white);
        engine->setActiveDocument(target);
        view = std::make_unique<RKEditorView>(&controller);
        // Larger than the 400 x 300 picture on purpose: the margins around it make widget and
        // image coordinates differ, which the drop test relies on.
        view->resize(600, 400);
    }
    void TearDown() override
    {
        // The shared engine outlives this fixture and must not keep the target as its active
        // document.
        engine->setActiveDocument(nullptr);
        view.reset();
        OrganizerFixture::TearDown();
    }
    // A document of the library with its package written; a picture of one colour, or a movie.
    QString libraryDocument(QColor colour, int mediaType = 0)
    {
        QVariantMap row{{kDocumentName, QStringLiteral("Dragged")}, {kDocumentMediaType, mediaType}};
        EXPECT_EQ(mDatabase->addDocumentWithInfo(row), 101);
        // The row went in without a key; adding the document wrote one into it.
        const QString key = row.value(kDocumentKey).toString();
        // A movie gets only its database row, with no package, which is enough for a drag that is
        // to be refused.
        if (mediaType == 0) {
            auto document = std::dynamic_pointer_cast<RKImageDocument>(mOrganizer->documentForKey(key));
            EXPECT_TRUE(document);
            QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
            picture.fill(colour);
            document->initializeDocumentMembersWithImage(picture);
            // The path has to be set before saveDocument, which writes the package there.
            mOrganizer->setDocumentPath(document);
            document->setIsDocLoaded(true);
            document->saveDocument();
        }
        return key;
    }
    // Plays a whole drag with the position in widget coordinates. It returns whether the drop was
    // accepted and passes the answer to the enter event through entered.
    bool drop(const QStringList &list, QPointF at, bool *entered)
    {
        QMimeData data;
        QVariantList plist;
        for (const QString &entry : list)
            plist.append(entry);
        data.setData(kLibraryPasteboardType, platform::PropertyList::toData(plist));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        *entered = enter.isAccepted();
        // Sent even if the enter event was refused, which a real drag would not do, so the drop
        // has to turn down bad data by itself.
        QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &dropEvent);
        return dropEvent.isAccepted();
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> target;
    RKEditorViewController controller;
    std::unique_ptr<RKEditorView> view;
};

TEST_F(RKEditorLibraryDropTest, ALibraryDocumentLandsAsItsPictureAtTheDropPoint)
{
    const QString blue = libraryDocument(Qt::blue);
    // The container may hold objects of its own already, so the test compares counts and does not
    // expect a fixed number.
    const qsizetype before = target->annotationContainer()->count();
    bool entered = false;
    EXPECT_TRUE(drop({QStringLiteral("collection"), blue}, {200, 250}, &entered));
    EXPECT_TRUE(entered);
    ASSERT_EQ(target->annotationContainer()->count(), before + 1);
    const auto added = std::dynamic_pointer_cast<RKImageObject>(target->annotationContainer()->lastObject());
    ASSERT_TRUE(added);
    // The picture sits centred, with margins of 100 at the sides and 50 above and below. Across,
    // 200 - 100 = 100. Down, 250 - 50 = 200 from the top, which is 300 - 200 = 100 from the
    // bottom, where image coordinates begin.
    EXPECT_EQ(added->location(), QPointF(100, 100));
    // The canvas shows the dragged document's picture there.
    const QImage render = target->getImageWithType(1);
    // QImage counts rows from the top, so image height 100 is row 300 - 1 - 100 = 199.
    EXPECT_EQ(QColor(render.pixel(100, render.height() - 1 - 100)), QColor(Qt::blue));
}

TEST_F(RKEditorLibraryDropTest, RefusedLibraryDragsTable)
{
    const QString red = libraryDocument(Qt::red);
    const QString green = libraryDocument(Qt::green);
    const QString movie = libraryDocument(Qt::black, 1);
    struct Case {
        const char *what;
        QStringList list;
    };
    const Case cases[] = {
        {"no document, only the collection", {QStringLiteral("collection")}},
        {"only movies on a picture", {QStringLiteral("collection"), movie}},
        {"two documents without a pinned document", {QStringLiteral("collection"), red, green}},
        {"a key the library does not know", {QStringLiteral("collection"), QStringLiteral("Document9999")}},
    };
    const qsizetype before = target->annotationContainer()->count();
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the check below cannot pass on an initial
        // value.
        bool entered = true;
        EXPECT_FALSE(drop(c.list, {200, 250}, &entered)) << c.what;
        EXPECT_FALSE(entered) << c.what;
    }
    // Checked once after the loop: a single object added by one of the refused drops would show
    // here.
    EXPECT_EQ(target->annotationContainer()->count(), before);
}

// Needs no fixture, because the mask comes from a static function and depends on nothing but its
// argument.
TEST(RKEditorDragSource, ADragOutOfTheCanvasOffersOnlyACopy)
{
    // Nothing inside the program; outside, a copy: a drop elsewhere never removes the canvas's files.
    EXPECT_EQ(RKEditorView::draggingSourceOperationMaskForLocal(true), Qt::IgnoreAction);
    EXPECT_EQ(RKEditorView::draggingSourceOperationMaskForLocal(false), Qt::CopyAction);
}

} // namespace
