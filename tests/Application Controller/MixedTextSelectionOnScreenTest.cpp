// A line, a text box and a callout selected together with Ctrl+A in the real main window, on an X server of
// the test's own: selecting them changes none, the common panel's text section sizes, underlines and sets
// the font family of the text box and the callout, Ctrl+Z gives each annotation back exactly as it was, and
// a colour typed into the shared colour dialog colours both texts; a solid fill from the common panel fills
// the callout alone, undone exactly.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKUndoManager.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/Properties/Panels/RKColorWell.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// X11 keysyms for the keys that have no character of their own to pass; letters and digits are
// given as plain characters.
constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kReturnKey = 0xff0d;

// Runs in a child process and drives the editor by clicks and keys alone, reading the model only
// to check results. The order matters: the XML taken just before Ctrl+A is what three undos must
// restore, so exactly three undoable changes (size, underline, family) lie between. The colour
// comes after those undos and stays, which is why the fill stage takes new XML to compare with.
int changeTheTextOfAMixedSelection()
{
    EditorOnScreen screen;
    // open returns null on success and a message otherwise. The message is passed as an argument
    // to "%s", so a percent sign in it is not read as a format.
    if (const char *failure = screen.open({1200, 860}, {400, 300}, QStringLiteral("MixedText.ravik")))
        return fail("%s", failure);
    RKEngine *engine = RKEngine::sharedEngine();
    const QString &display = screen.display;
    // A reference into the screen object, which lives until the function returns; it is used only
    // after open has succeeded.
    const auto &document = screen.document;
    const auto annotations = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject(); };

    // A line (no text of its own: shapes carry one), then a text box.
    if (!screen.chooseTool(1003))
        return fail("the line cell did not choose the line tool");
    dragOnScreen(display, screen.onScreen({40, 40}), screen.onScreen({160, 120}));
    // The document starts without annotations, so plain totals can be used here: 1 after the line,
    // 2 after the text box, 3 after the callout.
    if (!testsupport::spinUntil([&] { return annotations().size() == 1; }))
        return fail("the drag with the line tool drew nothing");
    if (!screen.chooseTool(1009))
        return fail("the text cell did not choose the text tool");
    screen.click(screen.onScreen({60, 220}));
    // The canvas has one text editor for whatever is being edited, so this pointer serves the text
    // box now and the callout later.
    RKTextEditorView *typing = screen.canvas()->textEditor();
    // Letters typed before the edit has begun would not reach the box, so typing waits for it.
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return fail("the click with the text tool started no edit");
    if (!screen.type({'a', 'b'}) ||
        !testsupport::spinUntil([&] { return typing->string() == QStringLiteral("ab"); }))
        return fail("the box holds \"%s\"", qPrintable(typing->string()));
    // The click lands away from the line and the text box. The box is counted together with the
    // end of the edit, as only then is it required to be among the annotations.
    screen.click(screen.onScreen({380, 20}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && annotations().size() == 2; }))
        return fail("a click outside did not end the edit with a text box");
    // A callout dragged out with its tool, a letter typed into it.
    if (!screen.chooseTool(2379))
        return fail("the callout cell did not choose the callout tool");
    dragOnScreen(display, screen.onScreen({220, 170}), screen.onScreen({360, 60}));
    // No click comes between the drag and the typing: the callout tool has to open the edit by
    // itself.
    if (!testsupport::spinUntil([&] { return typing->isEditing() && annotations().size() == 3; }))
        return fail("the drag with the callout tool started no edit in a new callout");
    if (!screen.type({'c'}) ||
        !testsupport::spinUntil([&] { return typing->string() == QStringLiteral("c"); }))
        return fail("the callout holds \"%s\"", qPrintable(typing->string()));
    screen.click(screen.onScreen({380, 290}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing(); }))
        return fail("a click outside did not end the edit in the callout");
    const auto drawn = annotations();
    const std::shared_ptr<RKDrawableObject> shape = drawn.value(0);
    // The cast gives null both for a missing entry and for one of another class, so the single
    // check below covers each case. The indices follow the order of drawing.
    const auto text = std::dynamic_pointer_cast<RKTextObject>(drawn.value(1));
    const auto callout = std::dynamic_pointer_cast<RKCallout>(drawn.value(2));
    if (!shape || !text || !callout)
        return fail("the line, the text box and the callout are not the document's annotations");
    const double sizeBefore = text->textAttributes()->fontSize();

    // Both selected with Ctrl+A: neither changes, and the common panel shows the text's style.
    if (!screen.chooseTool(3001))
        return fail("the selection cell did not choose the selection tool");
    // Taken after the selection tool is chosen and right before Ctrl+A, so that a difference found
    // later can only come from the selection or what follows it.
    const QByteArray shapeXml = testsupport::annotationXml(*shape),
                     textXml = testsupport::annotationXml(*text),
                     calloutXml = testsupport::annotationXml(*callout);
    // The XML alone would miss a step that was recorded but changed nothing, so the undo manager's
    // count is compared too.
    const quint64 stepsBefore = document->undoManager()->changeCount();
    testsupport::movePointerUntilArrived(display, screen.onScreen({380, 280}));
    if (!testsupport::pressKeys(display, {kControlKey, 'a'}))
        return fail("Ctrl+A could not be pressed");
    if (!testsupport::spinUntil([&] { return engine->selectedObjects().size() == 3; }))
        return fail("Ctrl+A selected %d annotations", int(engine->selectedObjects().size()));
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(screen.palette()->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKCommonPropertiesHandler") &&
                   view->isVisible();
        }))
        return fail("the three selected annotations show no common panel");
    // The section is found by its type among the panel's descendants and must also be visible,
    // since existing in the panel does not mean it is shown.
    auto *section = view->findChild<RKTextCustomPropertyViewHandler *>();
    if (!section || !section->isVisible())
        return fail("the common panel shows no text section");
    // The slider holds whole numbers and the font size is a double, hence the rounding.
    if (section->sizeSlider()->value() != qRound(sizeBefore))
        return fail("the text section shows the size %d, the box has %g", section->sizeSlider()->value(),
                    sizeBefore);
    if (testsupport::annotationXml(*shape) != shapeXml || testsupport::annotationXml(*text) != textXml ||
        testsupport::annotationXml(*callout) != calloutXml ||
        document->undoManager()->changeCount() != stepsBefore)
        return fail("selecting the three changed them");

    // 30 typed into the size field, then the underline: the text box and the callout take both.
    QLineEdit *field = section->sizeField();
    screen.clickWidget(field);
    // The digits go to whichever widget has the keyboard, so the focus is waited for before
    // typing.
    if (!testsupport::spinUntil([&] { return field->hasFocus(); }))
        return fail("a click on the size field did not give it the keyboard");
    // Selecting the old text makes the typed digits replace it; otherwise a field showing 12 could
    // end up as 1230. Return then commits the value.
    field->selectAll();
    if (!screen.type({'3', '0', kReturnKey}) || !testsupport::spinUntil([&] {
            return text->textAttributes()->fontSize() == 30 && callout->textAttributes()->fontSize() == 30;
        }))
        return fail("typing 30 left the text box at %g points and the callout at %g",
                    text->textAttributes()->fontSize(), callout->textAttributes()->fontSize());
    screen.clickWidget(section->styleCells()->button(kTextStyleUnderline));
    // The style is compared for equality, so the underline must be the only style set on each
    // text.
    if (!testsupport::spinUntil([&] {
            return text->textAttributes()->textStyle() == kTextStyleUnderline &&
                   callout->textAttributes()->textStyle() == kTextStyleUnderline;
        }))
        return fail("the underline cell left the box's style at %lld and the callout's at %lld",
                    qint64(text->textAttributes()->textStyle()),
                    qint64(callout->textAttributes()->textStyle()));
    // Another family chosen from the family pop-up's list.
    QComboBox *families = section->familyPopUp();
    const QString familyBefore = text->textAttributes()->fontName();
    screen.clickWidget(families);
    QAbstractItemView *list = families->view();
    if (!testsupport::spinUntil([&] { return list->isVisible(); }))
        return fail("a click on the family pop-up opened no list");
    int other = -1;
    // Takes the first row that differs from both the family shown and the font name stored,
    // because those two need not be spelled alike. The loop stops at the first hit, and -1 remains
    // if there is none.
    for (int row = 0; row < families->count() && other < 0; ++row)
        if (families->itemText(row) != families->currentText() && families->itemText(row) != familyBefore)
            other = row;
    if (other < 0)
        return fail("the family pop-up offers no other family");
    const QString family = families->itemText(other);
    // A list of fonts can be longer than its pop-up. Without scrolling, the row's rectangle could
    // lie outside the viewport and the click would miss it.
    list->scrollTo(families->model()->index(other, 0));
    const QRect row = list->visualRect(families->model()->index(other, 0));
    screen.click(list->viewport()->mapToGlobal(row.center()));
    const auto familyOf = [](const RKTextAttributes &attributes) { return attributes.fontName(); };
    // The stored font name is not compared with the family's name. It only has to differ from the
    // old one and be the same in both texts, while the pop-up has to show the chosen family.
    if (!testsupport::spinUntil([&] {
            return families->currentText() == family && familyOf(*text->textAttributes()) != familyBefore &&
                   familyOf(*text->textAttributes()) == familyOf(*callout->textAttributes());
        }))
        return fail("choosing %s left the text box in %s and the callout in %s", qPrintable(family),
                    qPrintable(familyOf(*text->textAttributes())),
                    qPrintable(familyOf(*callout->textAttributes())));
    if (testsupport::annotationXml(*shape) != shapeXml)
        return fail("the text changes reached the line");

    // Three undos give all back exactly, and the panel shows the size it had.
    screen.window.activateWindow();
    // One press for each change: the family, the underline and the size, undone in that order. Had
    // one of them recorded a step for each text, three presses would not be enough to reach the
    // earlier XML.
    for (int step = 0; step < 3; ++step)
        if (!testsupport::pressKeys(display, {kControlKey, 'z'}))
            return fail("Ctrl+Z could not be pressed");
    if (!testsupport::spinUntil([&] { return testsupport::annotationXml(*text) == textXml; }))
        return fail("three undos left the text box as\n%s\nnot\n%s",
                    testsupport::annotationXml(*text).constData(), textXml.constData());
    if (!testsupport::spinUntil([&] { return testsupport::annotationXml(*callout) == calloutXml; }))
        return fail("three undos left the callout as\n%s\nnot\n%s",
                    testsupport::annotationXml(*callout).constData(), calloutXml.constData());
    if (testsupport::annotationXml(*shape) != shapeXml)
        return fail("the undos changed the line");
    // The undo has to reach the panel too: its slider must go from 30 back to the size the box
    // had.
    if (!testsupport::spinUntil([&] { return section->sizeSlider()->value() == qRound(sizeBefore); }))
        return fail("after the undos the text section shows the size %d", section->sizeSlider()->value());
    // A colour typed into the shared colour dialog the text section's well opens: the text takes it live.
    screen.clickWidget(section->colorWell());
    QColorDialog *dialog = shownColorDialog();
    if (!dialog)
        return fail("the text colour well opened no colour dialog");
    QLineEdit *html = nullptr;
    // QColorDialog offers no public access to its field for the colour code, so it is recognised
    // by its text, which starts with "#".
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        if (edit->text().startsWith(QLatin1Char('#')))
            html = edit;
    if (!html)
        return fail("the colour dialog has no field for a colour's code");
    screen.clickWidget(html);
    if (!testsupport::spinUntil([&] { return html->hasFocus(); }))
        return fail("a click on the colour code did not give it the keyboard");
    // The code after its "#".
    html->setSelection(1, int(html->text().size()) - 1);
    // The digits replace the selected ones while the "#" stays, which gives "#0080ff": red 0,
    // green 128, blue 255. Return ends the entry.
    if (!screen.type({'0', '0', '8', '0', 'f', 'f', kReturnKey}))
        return fail("the colour code could not be typed");
    const auto textColour = [&] {
        // The colour is optional. value_or supplies a default one when none is stored, so the read
        // is valid in either case.
        return text->textAttributes()->textColor().value_or(platform::Color()).toQColor();
    };
    const auto calloutTextColour = [&] {
        return callout->textAttributes()->textColor().value_or(platform::Color()).toQColor();
    };
    // QColor::name gives the code in lower case and without alpha, so only red, green and blue are
    // compared.
    if (!testsupport::spinUntil([&] {
            return textColour().name() == QStringLiteral("#0080ff") &&
                   calloutTextColour().name() == QStringLiteral("#0080ff");
        }))
        return fail("the typed colour left the text box %s and the callout %s",
                    qPrintable(textColour().name()), qPrintable(calloutTextColour().name()));
    if (testsupport::annotationXml(*shape) != shapeXml)
        return fail("the text colour reached the rectangle");
    // The dialog is shared, so it is hidden and not deleted, and it no longer covers the controls
    // clicked next.
    dialog->hide();

    // "Solid" chosen from the fill pop-up's list: the callout's bubble is filled by the callout panel's
    // rule, the line, which has no fill, stays as it is, and Ctrl+Z gives the callout back exactly.
    auto *fill = qobject_cast<QComboBox *>(view->control(kFillStyleKey));
    if (!fill || !fill->isVisibleTo(view) || fill->findData(2) < 0)
        return fail("the common panel offers no solid fill");
    // The callout now carries the new text colour, so the XML from before the selection no longer
    // fits. This one also makes sure that the undo below removes the fill and not the colour as
    // well.
    const QByteArray lineXml = testsupport::annotationXml(*shape),
                     colouredCallout = testsupport::annotationXml(*callout);
    const int fillBefore = callout->valueForKey(QStringLiteral("fillStyle")).toInt();
    // The fill style must not be 2 already, or the wait for 2 after the choice would pass at once.
    if (fillBefore == 2)
        return fail("the callout was drawn with a solid fill");
    // The colour dialog had the keyboard, so the main window is made active again for the click
    // and the Ctrl+Z that follow.
    screen.window.activateWindow();
    screen.clickWidget(fill);
    QAbstractItemView *fills = fill->view();
    if (!testsupport::spinUntil([&] { return fills->isVisible(); }))
        return fail("a click on the fill pop-up opened no list");
    const QRect solid = fills->visualRect(fill->model()->index(fill->findData(2), 0));
    screen.click(fills->viewport()->mapToGlobal(solid.center()));
    if (!testsupport::spinUntil(
            [&] { return callout->valueForKey(QStringLiteral("fillStyle")).toInt() == 2; }))
        return fail("the solid fill left the callout's fill style %d",
                    callout->valueForKey(QStringLiteral("fillStyle")).toInt());
    // Here the variable named shape holds the line, the first annotation drawn.
    if (testsupport::annotationXml(*shape) != lineXml)
        return fail("the fill reached the line");
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) ||
        !testsupport::spinUntil([&] { return testsupport::annotationXml(*callout) == colouredCallout; }))
        return fail("Ctrl+Z left the callout as\n%s\nnot\n%s",
                    testsupport::annotationXml(*callout).constData(), colouredCallout.constData());
    std::printf(
        "the common panel's text section changed the text box and the callout, and undo gave all back\n");
    return 0;
}

// The result is kept for the test to assert, and the name must match the one the test passes to
// runChildProcessOnDisplay.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("mixed-text-selection"), changeTheTextOfAMixedSelection);

} // namespace

// Starts an X server, runs the registered function in a child process on its display and expects
// exit code 0. On failure the child's output, with the message of the stage that stopped, becomes
// the test's message.
TEST(MixedTextSelectionOnScreen,
     SelectingChangesNothingTheTextSectionChangesTheTextBoxAndTheCalloutAndUndoGivesAllBack)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("mixed-text-selection"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
