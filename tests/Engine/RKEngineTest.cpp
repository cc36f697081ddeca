/*
 * Drives the engine through whole user actions (activating, selecting, drawing, moving, undoing,
 * capturing) and checks what comes out: the notifications posted, the calls logged by a fake
 * library, and the state of the documents. The notification center and the user defaults outlive a
 * single test, so the fixture resets the engine before and after each one, and observers, handlers
 * and defaults set by a test are taken out again. Recorder collects notifications, addShape and
 * documentWithEveryKind fill documents, and Canvas turns document points into Qt mouse events that
 * travel through the engine to its active event handler.
 */
#include "Document/RKXmlWriter.h"
#include "Effects/RKEffect.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationKeys.h"
#include "Engine/DrawableObjects/RKBracedLine.h"
#include "Engine/DrawableObjects/RKCorneredLine.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngineKeys.h"
#include "Engine/RKEvent.h"
#include "Engine/RKTool.h"
#include "Engine/RKToolListKeys.h"
#include "EngineTestSupport.h"
#include "Platform/Foundation/ErrorPresentation.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKZoomNotifications.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Logs matching notifications for as long as it lives. Both lists grow together, so infos.at(i)
// belongs to log.at(i) until a test clears log alone; after that only infos.last() is a sure match
// for the newest entry.
class Recorder {
public:
    QStringList log;
    QList<QVariantMap> infos;

    explicit Recorder(const QStringList &names)
    {
        // The callbacks hold this, so a Recorder has to stay at its address until the destructor
        // has unregistered them.
        for (const QString &name : names)
            mTokens.append(platform::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const platform::Notification &n) {
                    log.append(n.name);
                    infos.append(n.userInfo);
                }));
    }
    // Unregisters before the lists are destroyed; a later post would otherwise append through a
    // dangling pointer.
    ~Recorder()
    {
        for (auto token : mTokens)
            platform::NotificationCenter::defaultCenter().removeObserver(token);
    }

private:
    QList<platform::ObserverToken> mTokens;
};

// A bare effect with nothing but a tool id, enough for an effect container to hold and count.
class EffectWithTool : public RKEffect {
public:
    explicit EffectWithTool(const QString &toolId) { setToolId(toolId); }
};

class RKEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = testEngine();
        // The reset comes before the new library is built, so nothing it triggers can appear in
        // library->calls.
        resetEngine(engine);
        library = std::make_unique<FakeLibrary>();
    }
    void TearDown() override
    {
        // Mirrors SetUp: the engine is reset while the library still exists, and only then is the
        // library destroyed.
        resetEngine(engine);
        library.reset();
    }

    // Adds a rectangle directly to the document's container, without going through a tool or an
    // undoable drawing action; callers select it themselves if they need to. A shape is placed by
    // its centre, so QRectF(10, 10, 20, 20) becomes location (20, 20) with size 20 by 20.
    std::shared_ptr<RKShapeObject> addShape(const std::shared_ptr<RKImageDocument> &document, QRectF rect,
                                            const QString &toolId = QStringLiteral("1001"))
    {
        auto shape = RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr);
        shape->moveToLocation(rect.center());
        shape->setSize(rect.size());
        shape->setToolId(toolId);
        document->annotationContainer()->addObject(shape);
        return shape;
    }

    RKEngine *engine = nullptr;
    std::unique_ptr<FakeLibrary> library;
};

// The outgoing document gets one effect and one selected shape, so the switch has both something
// to release and something to deselect.
TEST_F(RKEngineTest, ActivatingADocumentPostsAndSavesInOrder)
{
    auto first = makeImageDocument(QStringLiteral("First"));
    engine->setActiveDocument(first);
    auto effect = std::make_shared<EffectWithTool>(QStringLiteral("2001"));
    first->effectContainer()->addObject(effect);
    engine->setSelection(addShape(first, QRectF(10, 10, 20, 20)));
    // Drops the calls caused by activating the first document, leaving only those of the switch.
    library->calls.clear();

    auto second = makeImageDocument(QStringLiteral("Second"));
    // Created after the first activation and selection, so their notifications stay out of the
    // log.
    Recorder recorder(
        {kActiveDocumentChangedNotification, kAnnotationSelectionChanged, kDocumentLoadPostprocessCompleted});
    // The library's calls go into the same log, so the whole order shows.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kActiveDocumentChangedNotification, nullptr,
        [&](const platform::Notification &) { EXPECT_EQ(first->effectContainer()->count(), 1); });
    // During this call the extra observer sees one effect still in the first document. Together
    // with the count of 0 checked afterwards, this proves that the effects are released after the
    // change is announced, not before.
    engine->setActiveDocument(second);
    // The lambda refers to the local variable first, so it has to be unregistered before the test
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);

    // The load (here at once, as for a document in memory) finishes the activation.
    EXPECT_EQ(recorder.log, (QStringList{kActiveDocumentChangedNotification, kAnnotationSelectionChanged,
                                         kDocumentLoadPostprocessCompleted}));
    // The selection is cleared without user info; the outgoing document lost its effects before it was saved.
    EXPECT_TRUE(recorder.infos.at(1).isEmpty());
    EXPECT_EQ(first->effectContainer()->count(), 0);
    // The outgoing document is saved before the incoming one is loaded.
    EXPECT_EQ(library->calls, (QStringList{QStringLiteral("save:First"), QStringLiteral("load:Second")}));
    EXPECT_EQ(engine->getActiveDocument(), second);

    // The same document again, or any while pinned: nothing.
    recorder.log.clear();
    library->calls.clear();
    engine->setActiveDocument(second);
    engine->setDocumentPinned(true);
    engine->setActiveDocument(first);
    EXPECT_TRUE(recorder.log.isEmpty());
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_EQ(engine->getActiveDocument(), second);
}

TEST_F(RKEngineTest, ALoadFinishesTheActivationOfTheActiveDocumentOnly)
{
    // Built without makeImageDocument, so its members are not set up yet and the load stays
    // pending: the change is announced, but the completion is not.
    auto document = std::make_shared<RKImageDocument>();
    document->setDocumentName(QStringLiteral("Loading"));
    Recorder recorder({kActiveDocumentChangedNotification, kDocumentLoadPostprocessCompleted});
    engine->setActiveDocument(document);
    EXPECT_EQ(library->calls, QStringList{QStringLiteral("load:Loading")});
    EXPECT_EQ(recorder.log, QStringList{kActiveDocumentChangedNotification});

    // The loader finishes: the document now has its effects; another document's load is ignored.
    document->initMembers();
    auto effect = std::make_shared<EffectWithTool>(QStringLiteral("2001"));
    document->effectContainer()->addObject(effect);
    auto other = makeImageDocument(QStringLiteral("Other"));
    // The sender tells whose load has finished. This one is not the active document, so the log
    // keeps its single entry.
    platform::NotificationCenter::defaultCenter().post(kSetActiveDocumentNotification, other.get());
    EXPECT_EQ(recorder.log, QStringList{kActiveDocumentChangedNotification});
    const QVariantMap info{{QStringLiteral("Loaded"), true}};
    platform::NotificationCenter::defaultCenter().post(kSetActiveDocumentNotification, document.get(), info);
    EXPECT_EQ(recorder.log,
              (QStringList{kActiveDocumentChangedNotification, kDocumentLoadPostprocessCompleted}));
    // The user info of the loader's notification is handed on unchanged in the completion
    // notification.
    EXPECT_EQ(recorder.infos.last(), info);
}

// The properties panel is bound only while exactly one object is selected. Going from one object
// to two has to unbind it, because it can edit just a single object's values.
TEST_F(RKEngineTest, SelectionBindsOneObjectAndPostsToolIdsBackToFront)
{
    auto document = makeImageDocument(QStringLiteral("Doc"));
    engine->setActiveDocument(document);
    auto back = addShape(document, QRectF(10, 10, 20, 20), QStringLiteral("1001"));
    auto front = addShape(document, QRectF(50, 50, 20, 20), QStringLiteral("1008"));
    // This panel belongs to tool 1001, the tool id of the back shape, so selecting that shape is
    // what fills its bindings.
    auto *panel = dynamic_cast<TestPanel *>(
        engine->getTools().value(QStringLiteral("1001"))->getPropertiesController().get());
    ASSERT_NE(panel, nullptr);
    Recorder recorder({kAnnotationSelectionChanged});

    // Nothing selected and none asked: no notification at all.
    engine->setSelection(nullptr);
    EXPECT_TRUE(recorder.log.isEmpty());

    // One object selected: its panel is bound, and the notification carries a list with one tool
    // id and a count of 1.
    engine->setSelection(back);
    EXPECT_FALSE(panel->bindings().isEmpty());
    EXPECT_EQ(recorder.infos.last().value(kToolId).toStringList(), QStringList{"1001"});
    EXPECT_EQ(recorder.infos.last().value(kSelectedObjCnt), 1);

    engine->addToSelection(front);
    EXPECT_TRUE(panel->bindings().isEmpty());
    // The ids follow the stacking order: the back shape was added to the container first, so 1001
    // precedes 1008.
    EXPECT_EQ(recorder.infos.last().value(kToolId).toStringList(), (QStringList{"1001", "1008"}));
    EXPECT_EQ(recorder.infos.last().value(kSelectedObjCnt), 2);

    engine->removeSelection(front);
    EXPECT_EQ(recorder.infos.last().value(kSelectedObjCnt), 1);
    engine->setSelection(nullptr);
    // Clearing a selection that held something posts a notification with empty user info, not one
    // with a count of 0. The previous entry had a count, so an empty last entry also proves that a
    // new one was posted.
    EXPECT_TRUE(recorder.infos.last().isEmpty());
    EXPECT_TRUE(panel->bindings().isEmpty());
}

TEST_F(RKEngineTest, EventsReachTheTopHandlerAndOtherButtonsNone)
{
    auto document = makeImageDocument(QStringLiteral("Doc"));
    engine->setActiveDocument(document);
    // With an empty stack events are dropped.
    EXPECT_TRUE(engine->handleEvent(RKEvent(RKEvent::Type::LeftMouseDown, {5, 5}, 0, 1)));
    // Executing a tool's action puts its handler in charge of events; from here on they no longer
    // fall through.
    engine->executeAction(QStringLiteral("1001"));
    auto *creator = dynamic_cast<TestShapeCreator *>(engine->getActiveEventHandler().get());
    ASSERT_NE(creator, nullptr);
    // Neither a right press nor the wheel may start a shape, even with a creator active.
    engine->handleEvent(RKEvent(RKEvent::Type::RightMouseDown, {30, 30}, 0, 1));
    engine->handleEvent(RKEvent(RKEvent::Type::ScrollWheel, {30, 30}, 0, 0));
    EXPECT_FALSE(engine->isAnnotationCreationActive());
    engine->handleEvent(RKEvent(RKEvent::Type::LeftMouseDown, {30.7, 30.2}, 0, 1));
    EXPECT_TRUE(engine->isAnnotationCreationActive());
    // A press snaps to whole points, x downwards and y upwards: 30.7 becomes 30 and 30.2 becomes
    // 31.
    EXPECT_EQ(creator->mouseDownPoint(), QPointF(30, 31));
    // Activating another document discards the half-drawn object.
    engine->setActiveDocument(makeImageDocument(QStringLiteral("Other")));
    EXPECT_FALSE(engine->isAnnotationCreationActive());
}

// Every annotation kind on a document, as the editor would hold it.
std::shared_ptr<RKImageDocument> documentWithEveryKind()
{
    auto document = makeImageDocument(QStringLiteral("Kinds"));
    RKAnnotationList objects;
    // Relies on the shape constants being consecutive from kShapeRectangle to kShapeParallelogram;
    // a kind numbered outside that range would have to be appended separately, as the lines and
    // the arrow are.
    for (int32_t type = kShapeRectangle; type <= kShapeParallelogram; ++type)
        objects.append(RKShapeKinds::shapeOfType(type, nullptr, nullptr));
    objects.append(RKStraightLine::initLineInLayer(nullptr, nullptr));
    objects.append(RKCorneredLine::initSharpCorneredLineInLayer(nullptr, nullptr));
    objects.append(RKBracedLine::initCurlyBracedLineInLayer(nullptr, nullptr));
    objects.append(RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr));
    // The objects stand in one row, 16 wide and 22 apart, which leaves gaps of 6. At y 200 and 12
    // high they cover 194 to 206, well clear of the area below 100 where the tests draw and drag.
    double x = 20;
    for (const auto &object : objects) {
        object->moveToLocation({x, 200});
        object->setSize({16, 12});
        object->setToolId(QStringLiteral("1008"));
        object->setCurrentUndoManager(document->undoManager());
        document->annotationContainer()->addObject(object);
        x += 22;
    }
    // Empties the undo history after the setup, so a test's own edits are the only steps in it.
    // The check that nothing is left to undo depends on this.
    document->undoManager()->removeAllActions();
    return document;
}

// Serializes the annotations in container order, to compare a document's whole state byte for
// byte. A changed property that is written out, a different class or a different order makes two
// results unequal. Each object writes into the element opened just before it, so the start and end
// calls have to enclose it.
QByteArray annotationsXml(const RKImageDocument &document)
{
    RKXmlWriter writer;
    writer.startElement(QStringLiteral("Annotations"));
    for (const auto &object : document.annotationContainer()->objectEnumerator()) {
        writer.startElement(kAnnotationElement);
        writer.setStringAttribute(kClassName, object->className());
        object->serializeWithObject(writer);
        writer.endElement();
    }
    writer.endElement();
    return writer.xmlData();
}

// Lets a test give points in document coordinates, with y growing upwards. They are mapped back to
// widget pixels here and forward again by the engine, using the same transform: document (100, 50)
// is sent as widget (100, 250), since 300 - 50 = 250.
class Canvas {
public:
    // A canvas widget 300 pixels high showing the document at 1:1.
    QTransform toDocument = QTransform(1, 0, 0, -1, 0, 300);
    RKEngine *engine;

    // The buttons argument is the state after the event, so a release has to pass Qt::NoButton.
    void send(QEvent::Type type, QPointF documentPoint, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        const QPointF widgetPoint = toDocument.inverted().map(documentPoint);
        // Qt reports a move with no causing button; that the left one is held shows only in
        // buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, widgetPoint, widgetPoint, widgetPoint, button, buttons, Qt::NoModifier);
        // A failed ASSERT returns from send alone, not from the test, so a drag still sends its
        // remaining events.
        ASSERT_TRUE(engine->handleQtEvent(&event, toDocument));
        // Each event is its own turn of the event loop.
        QCoreApplication::processEvents();
    }
    // Moves twice, to the midpoint and then to the end, so a handler sees an intermediate position
    // before the final one. The release comes at the same point as the last move.
    void drag(QPointF from, QPointF to)
    {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, (from + to) / 2);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
};

// Draws and moves one shape among all the other kinds, then walks the history back and forth.
// Comparing the complete XML shows that the other annotations are untouched as well.
TEST_F(RKEngineTest, CreateSelectMoveUndoRedoWithQtEvents)
{
    auto document = documentWithEveryKind();
    engine->setActiveDocument(document);
    const QByteArray original = annotationsXml(*document);
    const qsizetype count = document->annotationContainer()->count();
    Canvas canvas{QTransform(1, 0, 0, -1, 0, 300), engine};

    engine->executeAction(QStringLiteral("1001"), {{kSelectAnnotationAfterDrawing, 0}});
    canvas.drag({100.2, 50.6}, {140.9, 80.1});
    ASSERT_EQ(document->annotationContainer()->count(), count + 1);
    const auto made = document->annotationContainer()->lastObject();
    // Both corners snap, x down and y up: (100.2, 50.6) becomes (100, 51) and (140.9, 80.1)
    // becomes (140, 81). That gives a size of 40 by 30 around the centre (120, 66).
    EXPECT_EQ(made->location(), QPointF(120, 66));
    EXPECT_EQ(made->size(), QSizeF(40, 30));

    engine->executeAction(QStringLiteral("3001"));
    // The press at the shape's centre selects it, and the drag then shifts it by (30, -30), from
    // (120, 66) to (150, 36).
    canvas.drag({120, 66}, {150, 36});
    EXPECT_EQ(engine->selectedObjects(), RKAnnotationList{made});
    EXPECT_EQ(made->location(), QPointF(150, 36));
    EXPECT_EQ(engine->getActiveEventHandler()->className(), QStringLiteral("RKSelectionHandler"));
    const QByteArray edited = annotationsXml(*document);

    auto undo = document->undoManager();
    // The whole drag is one undo step despite its two moves: the first undo brings back the old
    // location, the second removes the shape, and nothing is left after that.
    undo->undo();
    EXPECT_EQ(made->location(), QPointF(120, 66));
    undo->undo();
    EXPECT_EQ(annotationsXml(*document), original);
    EXPECT_FALSE(undo->canUndo());
    // Redo replays the creation first and then the move, and has to reproduce the edited XML
    // exactly.
    undo->redo();
    undo->redo();
    EXPECT_EQ(annotationsXml(*document), edited);
}

// Escape cancels the gesture in progress and nothing older. The creation is already finished when
// the move starts, so it has to survive both key presses.
TEST_F(RKEngineTest, EscapeDuringAMoveKeepsTheFinishedCreation)
{
    auto document = makeImageDocument(QStringLiteral("Doc"));
    engine->setActiveDocument(document);
    Canvas canvas{QTransform(1, 0, 0, -1, 0, 300), engine};
    engine->executeAction(QStringLiteral("1001"));
    canvas.drag({100, 50}, {140, 80});
    const auto made = document->annotationContainer()->lastObject();
    engine->executeAction(QStringLiteral("3001"));
    // A press and a move without a release leave the drag unfinished, which is the state Escape
    // acts on.
    canvas.send(QEvent::MouseButtonPress, {120, 65});
    canvas.send(QEvent::MouseMove, {130, 65});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    engine->handleQtEvent(&escape, canvas.toDocument);
    // Back at the centre of the drawn rectangle, (100, 50) to (140, 80), and still in the
    // selection handler: the move is cancelled, not the tool.
    EXPECT_EQ(made->location(), QPointF(120, 65));
    EXPECT_EQ(engine->getActiveEventHandler()->className(), QStringLiteral("RKSelectionHandler"));
    // A second Escape with nothing in progress leaves the drawn shape.
    engine->handleQtEvent(&escape, canvas.toDocument);
    EXPECT_TRUE(document->annotationContainer()->containsObject(made));
    // A redo step would mean that Escape had taken the creation back through the undo manager.
    EXPECT_FALSE(document->undoManager()->canRedo());
}

// Covers a batch of two captures, an empty batch, a refused capture whose picture can be kept, and
// one whose picture cannot. The later parts reuse the document activated by the first as the one
// that must stay active.
TEST_F(RKEngineTest, NewCapturesAreAddedAndOnlyTheLastActivated)
{
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    int copies = 0;
    // This handler and the presenters below refer to local variables, so they are all replaced at
    // the end of the test.
    engine->setCaptureClipBoardHandler([&](const std::shared_ptr<RKDocument> &) { ++copies; });
    platform::UserDefaults::standardUserDefaults().setObject(1, kCopyCaptureToClipBoard);
    QList<int> refused;
    engine->setLibraryErrorPresenter([&](int code) { refused.append(code); });

    const QVariantList captures{
        QVariantMap{{kCapturedImage, picture}, {kImageScale, 2.0}, {kCaptureTitle, QString()}},
        QVariantMap{{kCapturedImage, picture},
                    {kCaptureTitle, QStringLiteral("Page")},
                    {kCaptureURL, QStringLiteral("https://example.org/")}}};
    // Both captures are added to the library, but only the second becomes active and is copied,
    // hence two "add:" calls and one copy. The second argument becomes the document type.
    engine->createDocumentWithInfo(captures, 1);
    EXPECT_EQ(library->calls.filter(QStringLiteral("add:")).size(), 2);
    const auto active = engine->activeImageDocument();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->documentTitle(), QStringLiteral("Page"));
    EXPECT_EQ(active->documentURL(), QStringLiteral("https://example.org/"));
    // The second capture has no kImageScale and gets 1.0; the 2.0 of the first one does not carry
    // over.
    EXPECT_EQ(active->documentScaleFactor(), 1.0);
    EXPECT_EQ(active->documentType(), 1);
    EXPECT_EQ(copies, 1);

    // An empty batch copies nothing: the open document is not a new capture.
    engine->createDocumentWithInfo({}, 0);
    EXPECT_EQ(copies, 1);

    // A refused last capture activates nothing, is reported, and is not copied; its picture is kept as a
    // file and the user is told where.
    QTemporaryDir kept;
    engine->setKeptCapturesFolder(kept.path());
    QList<platform::ErrorReport> reports;
    platform::setErrorPresenter([&reports](const platform::ErrorReport &report) { reports.append(report); });
    // From here on the library refuses each document with code 13, which reaches the error
    // presenter unchanged.
    library->addResult = 13;
    engine->createDocumentWithInfo({QVariantMap{{kCapturedImage, picture}}}, 0);
    EXPECT_EQ(engine->getActiveDocument(), active);
    EXPECT_EQ(refused, QList<int>{13});
    EXPECT_EQ(copies, 1);
    // The report may arrive only after the event loop has run, so the test waits for it before it
    // looks for the file.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !reports.isEmpty(); }));
    const QStringList files = QDir(kept.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // An image read from a file can come back in another pixel format, so it is converted before
    // the comparison.
    EXPECT_EQ(QImage(kept.filePath(files.first())).convertToFormat(picture.format()), picture);
    EXPECT_TRUE(reports.first().message.contains(kept.filePath(files.first())))
        << reports.first().message.toStdString();
    // Where nothing can be written the user hears that too.
    reports.clear();
    // Folders cannot be created under /proc, so keeping the picture fails too. The library still
    // refuses, which is what leads to this path again.
    engine->setKeptCapturesFolder(QStringLiteral("/proc/no-such-place"));
    engine->createDocumentWithInfo({QVariantMap{{kCapturedImage, picture}}}, 0);
    ASSERT_TRUE(testsupport::spinUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports.first().title, QStringLiteral("The capture could not be saved"));
    // Removes everything that refers to this test's variables, along with the copy setting, before
    // they go out of scope.
    platform::setErrorPresenter(nullptr);
    engine->setKeptCapturesFolder({});
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kCopyCaptureToClipBoard);
    engine->setCaptureClipBoardHandler({});
    engine->setLibraryErrorPresenter({});
}

TEST_F(RKEngineTest, ZoomAndUndoManagerFollowTheDocument)
{
    auto document = makeImageDocument(QStringLiteral("Doc"));
    engine->setActiveDocument(document);
    platform::NotificationCenter::defaultCenter().post(kZoomValuesDidChange, nullptr,
                                                       {{kZoomFactorKey, 250.0f}});
    // The notification carries a percentage: 250 becomes a factor of 2.5 in the engine, while the
    // document keeps 250.
    EXPECT_DOUBLE_EQ(engine->zoomFactor(), 2.5);
    EXPECT_DOUBLE_EQ(document->zoomRatioInPercentage(), 250.0);
    EXPECT_EQ(engine->getActiveUndoManager(), document->undoManager());
    // The selected action decides which history is in use: with 2 it is the effects' own undo
    // manager and drops are refused, with 1 drops are accepted again.
    document->setSelectedAction(2);
    EXPECT_EQ(engine->getActiveUndoManager(), document->effectsUndoManager());
    EXPECT_FALSE(engine->shouldAcceptDrop());
    document->setSelectedAction(1);
    EXPECT_TRUE(engine->shouldAcceptDrop());
    // Puts the zoom back to 100 percent before another test uses the engine.
    platform::NotificationCenter::defaultCenter().post(kZoomValuesDidChange, nullptr,
                                                       {{kZoomFactorKey, 100.0f}});
}

} // namespace

namespace {

// Nothing is created at the package path, so the outcome rests on the library's answer alone: a
// refusal leaves no active document, and the same call succeeds once the library accepts.
TEST_F(RKEngineTest, AMoviePackageIsActivatedOnlyOnceTheLibraryHasIt)
{
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Trimmed.ravik"));
    library->addResult = 19;
    engine->createMovieDocumentFromPath(package, 5);
    EXPECT_EQ(engine->getActiveDocument(), nullptr);
    library->addResult = RKDocumentLibraryServices::kResultDone;
    engine->createMovieDocumentFromPath(package, 5);
    const auto active = engine->getActiveDocument();
    ASSERT_TRUE(active);
    EXPECT_EQ(active->documentMediaType(), 1);
    // The name is the file name without its extension, and the second argument, 5, becomes the
    // document type.
    EXPECT_EQ(active->documentName(), QStringLiteral("Trimmed"));
    EXPECT_EQ(active->documentType(), 5);
}

} // namespace
