// The text tool's panel in the real main window on an X server of the test's own: chosen with the tool, a
// size typed into its field makes the next text box that big; selecting the box shows it in the panel
// without changing the box, and the panel's style cell and kind of text change the box, one undo step
// each, taken back by Ctrl+Z.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKUndoManager.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKTextCustomPropertyViewHandler.h"
#include "support/Core/AnnotationXml.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Drives the text panel as a user would, with pointer clicks and key presses, and compares what
// the panel shows with what the document holds. The test case starts an X server and runs the body
// by its registered name in a child process on that display; exit code 0 means that each step
// held. The steps form one chain: the size typed first shapes the box, that box is then selected,
// and the two panel changes are undone in reverse order. Input takes effect later, so most steps
// wait on a condition before the next one relies on it.
constexpr uint32_t kControlKey = 0xffe3;
// X keysyms for keys that type no character. Printable keys are passed as character literals,
// because X gives Latin-1 characters keysyms equal to their codes: '3' is 0x33.
constexpr uint32_t kReturnKey = 0xff0d;

int useTheTextPanel()
{
    EditorOnScreen screen;
    if (const char *failure = screen.open({1200, 860}, {300, 200}, QStringLiteral("TextPanel.ravik")))
        return fail("%s", failure);
    RKEngine *engine = RKEngine::sharedEngine();
    const QString &display = screen.display;
    const auto &document = screen.document;
    // Collected afresh on each call, so a wait can poll it until the new box turns up; annotations
    // of other kinds fail the cast and are left out.
    const auto texts = [&] {
        QList<std::shared_ptr<RKTextObject>> found;
        for (const auto &object : document->annotationContainer()->annotations())
            if (auto text = std::dynamic_pointer_cast<RKTextObject>(object))
                found.append(text);
        return found;
    };

    // The text cell shows the text panel.
    if (!screen.chooseTool(1009))
        return fail("the text cell did not choose the text tool");
    RKPanelView *view = nullptr;
    // Each poll assigns the view again, and the cast gives null while a view of another type is
    // shown. The object name tells this panel from other views of the same class.
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(screen.palette()->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKTextUIPropertiesHandler") &&
                   view->isVisible() && view->isEnabled();
        }))
        return fail("the text tool shows no text panel");
    auto *section = view->findChild<RKTextCustomPropertyViewHandler *>();
    if (!section)
        return fail("the text panel has no text style section");

    // 36 typed into the size field.
    QLineEdit *field = section->sizeField();
    screen.clickWidget(field);
    if (!testsupport::spinUntil([&] { return field->hasFocus(); }))
        return fail("a click on the size field did not give it the keyboard");
    // Selected first so that the digits replace the number already there instead of being inserted
    // into it.
    field->selectAll();
    // The slider is read because the field would show 36 from the keystrokes alone; the slider at
    // 36 shows that the section took the number.
    if (!screen.type({'3', '6', kReturnKey}) ||
        !testsupport::spinUntil([&] { return section->sizeSlider()->value() == 36; }))
        return fail("typing 36 into the size field left the slider at %d", section->sizeSlider()->value());

    // The next box is that big.
    screen.click(screen.onScreen({60, 120}));
    RKTextEditorView *typing = screen.canvas()->textEditor();
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return fail("the click with the text tool started no edit");
    if (!screen.type({'a', 'b'}) ||
        !testsupport::spinUntil([&] { return typing->string() == QStringLiteral("ab"); }))
        return fail("the box holds \"%s\"", qPrintable(typing->string()));
    // A point in the picture well away from the box begun at 60,120.
    screen.click(screen.onScreen({260, 20}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && texts().size() == 1; }))
        return fail("a click outside did not end the edit with one text box");
    // Holds the box itself, not a copy, so later reads through it see what the panel and the undo
    // steps do to it.
    const auto text = texts().front();
    if (text->textAttributes()->fontSize() != 36)
        return fail("the new box's text is %g points, not 36", text->textAttributes()->fontSize());

    // Selected by a click: shown in the panel, and the box is not changed by it.
    if (!screen.chooseTool(3001))
        return fail("the selection cell did not choose the selection tool");
    // Both snapshots are taken after the tool change and just before the click, so any difference
    // comes from selecting.
    const QByteArray before = testsupport::annotationXml(*text);
    const quint64 stepsBefore = document->undoManager()->changeCount();
    screen.click(screen.onScreen(text->location()));
    if (!testsupport::spinUntil(
            [&] { return engine->selectedObjects().size() == 1 && text->selectionState(); }))
        return fail("a click on the text box did not select it");
    // The very same view must be back on show, which also keeps the section found in it earlier
    // the right one to read and click.
    if (!testsupport::spinUntil([&] {
            return screen.palette()->shownPropertiesView() == view && view->isEnabled() &&
                   section->sizeSlider()->value() == 36;
        }))
        return fail("the selected box is not shown in the text panel");
    // The XML catches a changed box; the change count also catches an undo step that writes an
    // equal value back, such as 36 over 36.
    if (testsupport::annotationXml(*text) != before || document->undoManager()->changeCount() != stepsBefore)
        return fail("selecting the box changed it:\n%s\n%s", before.constData(),
                    testsupport::annotationXml(*text).constData());

    // Underlined from the panel, then along a circle; Ctrl+Z takes back one at a time.
    screen.clickWidget(section->styleCells()->button(kTextStyleUnderline));
    if (!testsupport::spinUntil([&] { return text->textAttributes()->textStyle() == kTextStyleUnderline; }))
        return fail("the underline cell left the box's style at %lld",
                    qint64(text->textAttributes()->textStyle()));
    // Button 2 stands for text type 2, the circular one; the box is at type 0 until then.
    screen.clickWidget(view->kindGroup(kTextDisplayTypeKey)->button(2));
    if (!testsupport::spinUntil([&] { return text->textAttributes()->textType() == 2; }))
        return fail("the circular cell left the box's text type at %d", text->textAttributes()->textType());
    if (!view->control(kFontXRadiusKey)->isVisible())
        return fail("circular text shows no radii");
    // Key presses go to the active window, so the main window is made active before the shortcut.
    screen.window.activateWindow();
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) ||
        !testsupport::spinUntil([&] { return text->textAttributes()->textType() == 0; }))
        return fail("Ctrl+Z left the box's text type at %d", text->textAttributes()->textType());
    // Type back at 0 with the underline kept shows that the two clicks were recorded as separate
    // steps.
    if (text->textAttributes()->textStyle() != kTextStyleUnderline)
        return fail("one Ctrl+Z also took back the underline");
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) ||
        !testsupport::spinUntil([&] { return text->textAttributes()->textStyle() == 0; }))
        return fail("a second Ctrl+Z left the underline");
    // The box is already right here; this waits for the panel to follow a change that came from
    // undo and not from its own cell.
    if (!testsupport::spinUntil(
            [&] { return !section->styleCells()->button(kTextStyleUnderline)->isChecked(); }))
        return fail("after the undo the panel still shows the underline");
    std::printf("the text panel sized, underlined and curved a text box\n");
    return 0;
}

// Runs during static initialisation, before the test body; the name must match the one given to
// runChildProcessOnDisplay.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("text-panel"), useTheTextPanel);

} // namespace

TEST(TextPanelProgram, TheTextToolsPanelSizesTheNextBoxShowsASelectedOneUnchangedAndChangesItUndoably)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome =
        testsupport::runChildProcessOnDisplay(QStringLiteral("text-panel"), server->displayName(), 180000);
    // The child's output goes into the failure message, so the text of the step that failed shows
    // up in the test report.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
