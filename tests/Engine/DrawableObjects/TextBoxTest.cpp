/*
 * Drives text boxes and text in shapes through simulated mouse and key events, and checks the
 * text, geometry, undo history and stored XML that result. A gesture opens an edit on a fake
 * canvas, canvas.typed holds what has been typed, and a click elsewhere or a change of tool ends
 * the edit and hands that text to the object. The canvas keeps state between gestures: shown
 * counts edits opened, target is null when none is running, and box holds the last frame and turn
 * it was told. Other tests build an RKTextObject directly to check its measures, XML and drawing.
 */
#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/FakeCanvas.h"
#include "Engine/DrawableObjects/RKAnnotationShapeCreator.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextCreator.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKSelectionHandler.h"
#include "Engine/RKTextEditor.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "support/Core/AnnotationXml.h"

#include <QDomDocument>
#include <QFontMetricsF>
#include <QImage>

namespace {

class TextBoxTest : public CanvasCreatorFixture {
protected:
    // Font name and size are fixed here so that measured sizes do not hang on the tool's own
    // defaults. Text type 0 is straight text; kCurvedTextType is the other value the tests pass.
    std::shared_ptr<RKTextCreator> textTool(int32_t textType = 0)
    {
        return use<RKTextCreator>({{kFontNameKey, QStringLiteral("DejaVu Sans")},
                                   {kFontSizeKey, 16},
                                   {kTextDisplayTypeKey, textType},
                                   {kToolActionId, QStringLiteral("1009")}});
    }
    // Registration goes off when a new box opens for typing and must be on again however that edit
    // ends. A way out that forgot it would leave later changes out of the history.
    bool undoIsOn() const { return document->undoManager()->isUndoRegistrationEnabled(); }
    // A box the text tool made holding the text (clicked, or dragged out), with the selection tool chosen.
    std::shared_ptr<RKTextObject> typedBox(const QString &typed, bool dragged = false)
    {
        textTool();
        if (dragged)
            drag({100, 100}, {260, 180});
        else
            click({100, 100});
        // Has to be set before the click at (20, 20): that click ends the edit, and the box takes
        // whatever canvas.typed holds at that moment.
        canvas.typed = typed;
        click({20, 20});
        // Callers go on to click the finished box itself, so the selection handler has to take the
        // place of the text tool's handler before they do.
        engine->getEventManager()->cleanup();
        engine->getEventManager()->pushEventHandler(std::make_shared<RKSelectionHandler>(engine));
        return lastText();
    }
    // Gives null when the last annotation is not a text box, which is why callers assert the
    // result before using it.
    std::shared_ptr<RKTextObject> lastText() const { return std::dynamic_pointer_cast<RKTextObject>(last()); }
};

} // namespace

// Works on a bare object, without the tool, to pin the numbers a click leads to: a 1 by 1 box at
// (100, 100) becomes 38 by 40 as soon as its bounds for editing are asked for. The query therefore
// changes the object, and the order of the calls below matters.
TEST_F(TextBoxTest, AClickMakesABoxOfOneLineThatGrowsAndTheFirstTextBoundsGiveItThatSize)
{
    RKTextObject text(nullptr, nullptr);
    text.textAttributes()->setFontSize(16);
    text.setSize(QSizeF(1, 1));
    text.moveToLocation(QPointF(100, 100));
    EXPECT_EQ(text.textBoundsForEditing(), QRectF(90, 90, 38, 40));
    EXPECT_EQ(text.size(), QSizeF(38, 40));
    EXPECT_NEAR(text.location().x(), 108.2, 1e-6);
    // The text area lies 9 points inside the box on the left and right and 10 at the top and
    // bottom. The box now starts at 108.2 - 38 / 2 = 89.2, so the text starts at 98.2; vertically
    // it is 100 - 40 / 2 + 10 = 90. That leaves 38 - 18 = 20 by 40 - 20 = 20.
    const QRectF later = text.textBounds();
    EXPECT_NEAR(later.x(), 98.2, 1e-6);
    EXPECT_EQ(later.y(), 90);
    EXPECT_EQ(later.size(), QSizeF(20, 20));
    // A growing box keeps its left and top edges.
    const QRectF before = text.visibleTextBounds();
    text.textBoxFrameDidChange(QRectF(0, 0, 80, 60));
    EXPECT_NEAR(text.visibleTextBounds().left(), before.left(), 1e-9);
    // With y pointing up, QRectF::bottom() is the larger y and so the upper edge on the page.
    EXPECT_NEAR(text.visibleTextBounds().bottom(), before.bottom(), 1e-9);
    EXPECT_EQ(text.visibleTextBounds().size(), QSizeF(80, 60));
}

// Runs one new box per row from the opening gesture to the end of its edit. Whatever the ending,
// undo must be registering again and the canvas must have let go of its target; a box stays in the
// document only if something other than blanks was typed.
TEST_F(TextBoxTest, TheWaysAnEditOfANewBoxEnd)
{
    struct Case {
        const char *gesture;
        int32_t textType;
        bool drag;
        QString typed;
        bool added;
        // Whether the box widens with its text: true for a plain click, false for a box dragged
        // out, whose size the user has chosen.
        bool grows;
    };
    const Case cases[] = {
        {"a click, typing, a click outside", 0, false, QStringLiteral("Note"), true, true},
        {"a click and a click outside without typing", 0, false, QString(), false, true},
        {"only blanks typed", 0, false, QStringLiteral(" \n "), false, true},
        {"a box dragged out, then typing", 0, true, QStringLiteral("Boxed"), true, false},
        {"a click with curved text", kCurvedTextType, false, QString(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gesture);
        // The rows share one fixture. Engine, starting count and edit counter are set afresh, so
        // that a count of 1 below means this row's box and not one from the row before.
        resetEngine(engine);
        engine->setActiveDocument(document);
        startCount = document->annotationContainer()->count();
        canvas.shown = 0;
        textTool(c.textType);
        if (c.drag)
            drag({200, 150}, {120, 100});
        else
            click({100, 100});
        if (c.textType == kCurvedTextType) {
            EXPECT_EQ(canvas.shown, 0);
        } else {
            // An assertion rather than an expectation: with no edit open, the click below would
            // not end one but start something else.
            ASSERT_EQ(canvas.shown, 1);
            EXPECT_EQ(canvas.growsWithText, c.grows);
            canvas.typed = c.typed;
            click({20, 20});
        }
        EXPECT_EQ(added(), c.added ? 1 : 0);
        EXPECT_TRUE(undoIsOn());
        EXPECT_EQ(canvas.target, nullptr);
        // Rows that add nothing have no new box to look at, and nothing of their own to undo.
        if (!c.added)
            continue;
        const auto text = lastText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.typed);
        EXPECT_EQ(text->textDrawingMode(), RKTextObject::kModeShown);
        EXPECT_FALSE(text->isClickAndTypeText());
        if (c.drag) {
            // Dragged from right to left: the box spans the drag, mirrored.
            EXPECT_EQ(text->size(), QSizeF(-80, -50));
            EXPECT_EQ(text->location(), QPointF(160, 125));
        }
        // The whole creation is one step of the history.
        document->undoManager()->undo();
        EXPECT_EQ(added(), 0);
    }
}

// Ending an edit by choosing another tool has to do the same work as a click outside: keep the
// typed text, release the canvas and turn undo registration back on.
TEST_F(TextBoxTest, AToolSwitchInTheMiddleOfAnEditEndsItAndLeavesUndoOn)
{
    textTool();
    click({100, 100});
    ASSERT_EQ(canvas.shown, 1);
    // Shows that registration really is off during the first edit, so that the later check for on
    // proves the switch restored it.
    EXPECT_FALSE(undoIsOn());
    canvas.typed = QStringLiteral("Kept");
    // The selection tool chosen while the box is being typed into.
    engine->executeAction(QStringLiteral("3001"));
    EXPECT_TRUE(undoIsOn());
    EXPECT_EQ(canvas.target, nullptr);
    ASSERT_EQ(added(), 1);
    EXPECT_EQ(lastText()->text(), QStringLiteral("Kept"));
}

// Covers the second edit of a box that is already in the document. It is undone as a step of its
// own, which brings back the old text and leaves the box in place, and emptying the text takes the
// whole box out.
TEST_F(TextBoxTest, ADoubleClickEditsABoxAgainAndEmptyingItRemovesIt)
{
    const auto text = typedBox(QStringLiteral("First"));
    ASSERT_TRUE(text);
    const QPointF inside = text->textBounds().center();
    // A single click moves it; a double click on its text edits it at its size.
    click(inside);
    // Still 1 from the edit inside typedBox: the single click selects and opens nothing.
    EXPECT_EQ(canvas.shown, 1);
    click(inside, 2);
    ASSERT_EQ(canvas.shown, 2);
    // A box edited again keeps its size, even though this one came from a click and grew during
    // its first edit.
    EXPECT_FALSE(canvas.growsWithText);
    EXPECT_EQ(canvas.typed, QStringLiteral("First"));
    canvas.typed = QStringLiteral("Second");
    click({20, 20});
    EXPECT_EQ(text->text(), QStringLiteral("Second"));
    EXPECT_EQ(added(), 1);
    document->undoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("First"));

    // The box has to be clicked and double-clicked again, because the click at (20, 20) landed
    // outside it and ended the edit.
    click(inside);
    click(inside, 2);
    ASSERT_EQ(canvas.shown, 3);
    canvas.typed.clear();
    click({20, 20});
    EXPECT_EQ(added(), 0);
}

// The weight holds both traits as separate bits: key 11 flips the one worth 2 and key 34 the one
// worth 1. The three presses give 2, then 2 + 1 = 3, then 3 - 2 = 1, so taking bold away leaves
// italic alone.
TEST_F(TextBoxTest, ControlBAndControlIToggleBoldAndItalicOfASelectedBox)
{
    const auto text = typedBox(QStringLiteral("Styled"));
    ASSERT_TRUE(text);
    click(text->textBounds().center());
    // The shortcuts act on the selected box, so without a selection the presses below would prove
    // nothing.
    ASSERT_TRUE(text->selectionState());
    const auto press = [&](uint16_t code) {
        engine->keyDown(RKEvent::keyEvent(Type::KeyDown, code, kCommandKeyMask));
        // Runs events already posted to the Qt queue, so that work a key press has put off is done
        // before the weight is read.
        QCoreApplication::processEvents();
    };
    press(11);
    EXPECT_EQ(text->textAttributes()->fontWeight(), 2u);
    press(34);
    EXPECT_EQ(text->textAttributes()->fontWeight(), 3u);
    press(11);
    EXPECT_EQ(text->textAttributes()->fontWeight(), 1u);
}

// Writes a box to XML and reads it into an empty object, so a value that matches must have come
// from the XML and not from the object's defaults alone.
TEST_F(TextBoxTest, ABoxIsWrittenAndReadBackWithItsTextStyleAndTurn)
{
    RKTextObject text(nullptr, nullptr);
    text.textAttributes()->setFontName(QStringLiteral("DejaVu Serif"));
    text.textAttributes()->setFontSize(24);
    text.textAttributes()->setFontWeight(2);
    text.setSize(QSizeF(-120, 60));
    text.moveToLocation(QPointF(40, 50));
    text.rotateByAngle(30);
    // Chosen to trip up character handling: a letter beyond ASCII, an emoji that takes two UTF-16
    // units in a QString, an accent stored apart from its letter, and a line break. The comparison
    // is by code unit, so a reader that joined the accent to its letter would fail.
    const QString typed = QStringLiteral("h\u00e9\U0001F600 e\u0301\nline");
    text.setText(typed);
    const auto back = testsupport::roundTrip(text, std::make_shared<RKTextObject>(nullptr, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), typed);
    EXPECT_EQ(back->textAttributes()->fontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(back->fontSize(), 24);
    EXPECT_EQ(back->textAttributes()->fontWeight(), 2u);
    EXPECT_EQ(back->angle(), 30);
    EXPECT_EQ(back->location(), QPointF(40, 50));
    // The stored size is the box's extent.
    EXPECT_EQ(back->size(), QSizeF(120, 60));
    EXPECT_FALSE(back->isClickAndTypeText());
}

namespace {

// Takes over the text box helpers and adds a shape tool. The separate class also gives these tests
// a suite of their own.
class ShapeTextTest : public TextBoxTest {
protected:
    std::shared_ptr<RKAnnotationShapeCreator> shapeTool(int32_t shapeType)
    {
        return use<RKAnnotationShapeCreator>({{kShapeTypeKey, shapeType},
                                              {kFontNameKey, QStringLiteral("DejaVu Sans")},
                                              {kFontSizeKey, 12},
                                              {kToolActionId, QStringLiteral("1001")}});
    }
    // Null when the last annotation is not a shape with text, so callers assert it first.
    std::shared_ptr<RKShapeText> lastShape() const { return std::dynamic_pointer_cast<RKShapeText>(last()); }
};

} // namespace

// Unlike a new text box, a shape enters the document before its text is typed. The shape and the
// text are therefore two steps of the history, and undo registration stays on during the edit.
TEST_F(ShapeTextTest, ADraggedOutShapeIsAddedAndTypedIntoAtOnceAndOtherGesturesStartNoEdit)
{
    struct Case {
        const char *gesture;
        int32_t shapeType;
        bool drag;
        bool edited;
    };
    const Case cases[] = {
        {"a rectangle dragged out", kShapeRectangle, true, true},
        {"an ellipse dragged out", kShapeEllipse, true, true},
        {"a capsule dragged out", kShapeCapsule, true, true},
        {"a click with the rectangle", kShapeRectangle, false, false},
        {"a freehand shape", kShapeFreehand, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gesture);
        resetEngine(engine);
        engine->setActiveDocument(document);
        // The two undo calls at the end must meet this row's steps and nothing left over from an
        // earlier row.
        document->undoManager()->removeAllActions();
        startCount = document->annotationContainer()->count();
        canvas.shown = 0;
        shapeTool(c.shapeType);
        if (c.drag) {
            send(Type::LeftMouseDown, {100, 100});
            // Several moves instead of one jump, so that the freehand row gets a bent stroke: the
            // slope goes from 0.4 to 0.6 and back to 0.4.
            for (const QPointF point : {QPointF(150, 120), QPointF(250, 180), QPointF(300, 200)})
                send(Type::LeftMouseDragged, point);
            send(Type::LeftMouseUp, {300, 200});
        } else {
            click({100, 100});
        }
        EXPECT_TRUE(undoIsOn());
        EXPECT_EQ(canvas.shown, c.edited ? 1 : 0);
        if (!c.edited) {
            EXPECT_EQ(canvas.target, nullptr);
            continue;
        }
        // In the document before a letter is typed, edited at its inset box, centred, not growing.
        ASSERT_EQ(added(), 1);
        const auto shape = lastShape();
        ASSERT_TRUE(shape);
        // The frame handed to the canvas is the text area inside the shape, not the shape's full
        // box.
        EXPECT_EQ(canvas.frame, shape->textBounds());
        EXPECT_FALSE(canvas.growsWithText);
        EXPECT_TRUE(shape->isTextBeingEdited());
        canvas.typed = QStringLiteral("Inside");
        click({20, 20});
        EXPECT_EQ(canvas.target, nullptr);
        EXPECT_FALSE(shape->isTextBeingEdited());
        EXPECT_EQ(shape->text(), QStringLiteral("Inside"));
        EXPECT_EQ(added(), 1);
        EXPECT_TRUE(undoIsOn());
        // Two steps: the text, then the shape.
        document->undoManager()->undo();
        EXPECT_EQ(shape->text(), QString());
        document->undoManager()->undo();
        EXPECT_EQ(added(), 0);
    }
}

// While an edit runs, a change to the shape must reach the canvas, and a resize must leave the
// font alone so that the text does not change size under the typist. After the edit the same
// corner drag scales the font.
TEST_F(ShapeTextTest, TheTextBeingTypedFollowsTheShapesSizeAndTurnAndKeepsItsFontSize)
{
    shapeTool(kShapeRectangle);
    drag({100, 100}, {300, 200});
    const auto shape = lastShape();
    ASSERT_TRUE(shape);
    ASSERT_EQ(canvas.target, shape.get());
    shape->setSize(QSizeF(240, 120));
    EXPECT_EQ(canvas.box.frame, shape->textBounds());
    // The same insets as a text box: 240 - 2 * 9 = 222 and 120 - 2 * 10 = 100.
    EXPECT_EQ(canvas.box.frame.size(), QSizeF(222, 100));
    shape->rotateByAngle(30);
    EXPECT_EQ(canvas.box.rotation, 30);
    // The knobs lie on the shape's own box, turned with it.
    EXPECT_EQ(shape->pointForKnob(kPartTopRight), shape->absTransform().map(QPointF(0.5, 0.5)));
    const QPointF corner = shape->pointForKnob(kPartTopRight);
    // The bottom left knob is passed as the point that stays put while the opposite corner moves.
    shape->resizeFromPoint(corner, corner + QPointF(40, 0), shape->pointForKnob(kPartBottomLeft),
                           kPartTopRight);
    EXPECT_EQ(shape->fontSize(), 12);
    EXPECT_EQ(canvas.box.frame, shape->textBounds());

    canvas.typed = QStringLiteral("Turned");
    click({20, 20});
    // Once the edit is over, a corner drag scales the font again and no box is told.
    const QRectF lastFrame = canvas.box.frame;
    const double width = shape->size().width();
    const QPointF again = shape->pointForKnob(kPartTopRight);
    shape->resizeFromPoint(again, again + QPointF(40, 0), shape->pointForKnob(kPartBottomLeft),
                           kPartTopRight);
    // The font follows the ratio of the widths: a shape made 10 percent wider would go from 12 to
    // 13.2.
    EXPECT_NEAR(shape->fontSize(), 12 * shape->size().width() / width, 1e-4);
    EXPECT_EQ(canvas.box.frame, lastFrame);
}

// A press outside the text normally ends an edit. A press on a knob must not: it resizes the box,
// tells the canvas the new frame and leaves the edit open, so that typing can go on.
TEST_F(TextBoxTest, AKnobOfABoxBeingEditedResizesItAndTheTextFollowsWhileTheEditGoesOn)
{
    const auto text = typedBox(QStringLiteral("Sized"), true);
    ASSERT_TRUE(text);
    const QPointF inside = text->textBounds().center();
    click(inside);
    click(inside, 2);
    ASSERT_EQ(canvas.target, text.get());
    const double fontSize = text->fontSize();
    const double width = text->size().width();
    const QPointF corner = text->pointForKnob(kPartTopRight);
    // Makes sure the drag starts on a knob; a miss would count as a click outside and end the
    // edit, and the checks below would fail for another reason.
    ASSERT_EQ(text->hitTest(corner), kHitResizeKnob);
    drag(corner, corner + QPointF(80, 0));
    EXPECT_GT(text->size().width(), width);
    EXPECT_EQ(canvas.box.frame, text->textBounds());
    // The text being typed keeps its font size; the edit is still under way.
    EXPECT_EQ(text->fontSize(), fontSize);
    EXPECT_EQ(canvas.target, text.get());
    EXPECT_TRUE(undoIsOn());
    canvas.typed = QStringLiteral("Sized again");
    click({20, 20});
    EXPECT_EQ(text->text(), QStringLiteral("Sized again"));
    EXPECT_EQ(canvas.target, nullptr);
}

// Builds an old document by writing a box and removing its text version, then reads it back.
// Curved text is converted to the wide arc and gets a new box, while straight text keeps its
// radius and serves as the control.
TEST_F(TextBoxTest, AnOldDocumentsCurvedTextTakesTheBoxOfItsArcAndIsCentredOnAWideArc)
{
    struct Case {
        const char *what;
        int32_t textType;
        bool converted;
    };
    const Case cases[] = {
        {"curved text", kCurvedTextType, true},
        {"straight text", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RKTextObject text(nullptr, nullptr);
        text.setProperties({{kFontNameKey, QStringLiteral("DejaVu Sans")},
                            {kFontSizeKey, 20},
                            {kTextDisplayTypeKey, c.textType},
                            {kFontXRadiusKey, 60},
                            {kFontYRadiusKey, 30}});
        text.setSize(QSizeF(80, 40));
        text.moveToLocation(QPointF(200, 100));
        text.setText(QStringLiteral("Curve"));
        // A document from before the style was stored with the text has no text version.
        QDomDocument xml;
        ASSERT_TRUE(xml.setContent(testsupport::annotationXml(text)));
        xml.documentElement()
            .firstChildElement(kAnnotationElement)
            .firstChildElement(kAnnotationProperty)
            .removeAttribute(kTextVersionKey);
        RKTextObject read(nullptr, nullptr);
        ASSERT_TRUE(testsupport::readAnnotationInto(xml.toByteArray(), read));
        EXPECT_EQ(read.text(), QStringLiteral("Curve"));
        // Read as an old box, it first grows by a knob.
        const QRectF grown(QPointF(200 - 49, 100 - 30), QSizeF(98, 60));
        const QRectF box = read.visibleTextBounds();
        if (!c.converted) {
            EXPECT_EQ(box, grown);
            EXPECT_EQ(read.textAttributes()->textXRadius(), 60);
            continue;
        }
        EXPECT_EQ(read.textAttributes()->textXRadius(), 100);
        EXPECT_EQ(read.textAttributes()->alignment(), 2u);
        // The arc spans the text and half the old radius on each side, with a knob's room round it.
        const double textWidth = QFontMetricsF(read.textAttributes()->fontForDrawing(true))
                                     .horizontalAdvance(QStringLiteral("Curve"));
        // The 60 is half the old x radius on both sides, 30 + 30. The tolerance of 4 leaves room
        // for differences in measuring the text.
        EXPECT_NEAR(box.width(), textWidth + 60 + 36, 4);
        // The bound is 22.5 + 40 = 62.5, so the converted box must be taller than the 60 of the
        // grown one.
        EXPECT_GT(box.height(), 0.75 * 30 + 40);
        EXPECT_NEAR(box.left(), grown.left(), 1e-9);
        // With y up, top() is the lower edge. The converted box thus keeps its lower left corner
        // at (151, 70) and extends to the right and upwards from there.
        EXPECT_NEAR(box.top(), grown.top(), 1e-9);
    }
}

// Draws the box into an image first and then asks whether the text ran out, so the answer is about
// the layout that was just drawn.
TEST_F(TextBoxTest, ATextThatRunsOutOfItsBoxIsShownByTheKnobAtTheLowerEdge)
{
    struct Case {
        const char *what;
        QString typed;
        bool runsOut;
    };
    const Case cases[] = {
        {"one short line", QStringLiteral("Fits"), false},
        {"more lines than the box holds", QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RKTextObject text(nullptr, nullptr);
        text.setProperties({{kFontNameKey, QStringLiteral("DejaVu Sans")}, {kFontSizeKey, 16}});
        // Less the insets, 142 by 50 is left for the text. One line of 16 points fits, but six
        // need at least 6 * 16 = 96.
        text.setSize(QSizeF(160, 70));
        text.moveToLocation(QPointF(100, 100));
        text.setText(c.typed);
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        platform::GraphicsContext context(&image);
        text.drawInRect(QRectF(), context);
        EXPECT_EQ(text.textRunsOutOfBox(), c.runsOut);
    }
}
