// The shape tool's panel in the real main window on an X server of the test's own: its text style section
// comes and goes with the kinds that carry a text, a size typed into it makes the next shape's text that
// big, selecting the shape shows it without changing it, and the underline cell changes the shape's text
// in one undo step that Ctrl+Z takes back exactly. With a text box selected beside it, the mixed
// selection's text section reaches both.
#include "Application Controller/EditorOnScreen.h"
#include "Engine/DrawableObjects/RKShapeText.h"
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
#include <QSlider>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kReturnKey = 0xff0d;

int useTheShapesTextSection()
{
    EditorOnScreen screen;
    if (const char *failure = screen.open({1200, 900}, {400, 300}, QStringLiteral("ShapeText.ravik")))
        return fail("%s", failure);
    RKEngine *engine = RKEngine::sharedEngine();
    const QString &display = screen.display;
    const auto &document = screen.document;
    const auto annotations = [&] { return document->getAnnotationWithOutImageOrCanvasOrLockedObject(); };
    RKTextEditorView *typing = screen.canvas()->textEditor();

    if (!screen.chooseTool(1001))
        return fail("the shape cell did not choose the shape tool");
    RKPanelView *view = nullptr;
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(screen.palette()->shownPropertiesView());
            return view && view->objectName() == QStringLiteral("RKShapePropertiesHandler") &&
                   view->isVisible() && view->isEnabled();
        }))
        return fail("the shape tool shows no shape panel");
    auto *section = view->findChild<RKTextCustomPropertyViewHandler *>();
    if (!section)
        return fail("the shape panel has no text style section");

    // The pentagon and the custom kind carry no text: the section goes while one of them is chosen.
    QButtonGroup *kinds = view->kindGroup(kShapeTypeKey);
    const struct {
        int kind;
        bool text;
    } steps[] = {{3, false}, {0, true}, {5, false}, {0, true}};
    for (const auto &step : steps) {
        screen.clickWidget(kinds->button(step.kind));
        if (!testsupport::spinUntil([&] { return section->isVisible() == step.text; }))
            return fail("with kind %d (the panel's kind %d) the text section is %s", step.kind,
                        view->kindGroup(kShapeTypeKey)->checkedId(), step.text ? "gone" : "shown");
    }

    // 30 typed into the size field: the next shape's text is that big.
    QLineEdit *field = section->sizeField();
    screen.clickWidget(field);
    if (!testsupport::spinUntil([&] { return field->hasFocus(); }))
        return fail("a click on the size field did not give it the keyboard");
    field->selectAll();
    if (!screen.type({'3', '0', kReturnKey}) ||
        !testsupport::spinUntil([&] { return section->sizeSlider()->value() == 30; }))
        return fail("typing 30 into the size field left the slider at %d", section->sizeSlider()->value());
    dragOnScreen(display, screen.onScreen({40, 40}), screen.onScreen({200, 140}));
    if (!testsupport::spinUntil([&] { return annotations().size() == 1; }))
        return fail("the drag with the shape tool drew nothing");
    const auto shape = std::dynamic_pointer_cast<RKShapeText>(annotations().first());
    if (!shape)
        return fail("the shape tool drew no shape with a text");
    // The shape takes a text at once.
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return fail("the new shape started no text");
    screen.type({'a', 'b'});
    screen.click(screen.onScreen({380, 280}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing(); }))
        return fail("a click outside did not end the shape's text");
    if (shape->textAttributes()->fontSize() != 30)
        return fail("the new shape's text is %g points, not 30", shape->textAttributes()->fontSize());

    // The shape, the only annotation, selected with Ctrl+A: shown in the panel with its text's size, and not
    // changed by it.
    if (!screen.chooseTool(3001))
        return fail("the selection cell did not choose the selection tool");
    const QByteArray before = testsupport::annotationXml(*shape);
    const quint64 stepsBefore = document->undoManager()->changeCount();
    const auto selectAll = [&](int count) {
        testsupport::movePointerUntilArrived(display, screen.onScreen({380, 280}));
        return testsupport::pressKeys(display, {kControlKey, 'a'}) &&
               testsupport::spinUntil([&] { return engine->selectedObjects().size() == count; });
    };
    if (!selectAll(1))
        return fail("Ctrl+A selected %d annotations, not the shape", int(engine->selectedObjects().size()));
    if (!testsupport::spinUntil([&] {
            return screen.palette()->shownPropertiesView() == view && view->isEnabled() &&
                   section->isVisible() && section->sizeSlider()->value() == 30;
        }))
        return fail("the selected shape's text is not shown in the shape panel");
    if (testsupport::annotationXml(*shape) != before || document->undoManager()->changeCount() != stepsBefore)
        return fail("selecting the shape changed it:\n%s\n%s", before.constData(),
                    testsupport::annotationXml(*shape).constData());

    // The underline cell underlines the shape's text; Ctrl+Z gives the shape back exactly.
    screen.clickWidget(section->styleCells()->button(kTextStyleUnderline));
    if (!testsupport::spinUntil([&] { return shape->textAttributes()->textStyle() == kTextStyleUnderline; }))
        return fail("the underline cell left the shape's text style at %lld",
                    qint64(shape->textAttributes()->textStyle()));
    screen.window.activateWindow();
    if (!testsupport::pressKeys(display, {kControlKey, 'z'}) ||
        !testsupport::spinUntil([&] { return testsupport::annotationXml(*shape) == before; }))
        return fail("Ctrl+Z left the shape as\n%s\nnot\n%s", testsupport::annotationXml(*shape).constData(),
                    before.constData());

    // A text box beside it; both selected with Ctrl+A, the mixed selection's text section underlines both.
    if (!screen.chooseTool(1009))
        return fail("the text cell did not choose the text tool");
    screen.click(screen.onScreen({80, 240}));
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return fail("the click with the text tool started no edit");
    if (!screen.type({'c', 'd'}) ||
        !testsupport::spinUntil([&] { return typing->string() == QStringLiteral("cd"); }))
        return fail("the box holds \"%s\"", qPrintable(typing->string()));
    screen.click(screen.onScreen({380, 280}));
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && annotations().size() == 2; }))
        return fail("a click outside did not end the edit with a text box");
    const auto text = std::dynamic_pointer_cast<RKTextObject>(annotations().value(1));
    if (!text)
        return fail("the text tool made no text box");

    if (!screen.chooseTool(3001))
        return fail("the selection cell did not choose the selection tool again");
    if (!selectAll(2))
        return fail("Ctrl+A selected %d annotations", int(engine->selectedObjects().size()));
    RKPanelView *common = nullptr;
    if (!testsupport::spinUntil([&] {
            common = qobject_cast<RKPanelView *>(screen.palette()->shownPropertiesView());
            return common && common->objectName() == QStringLiteral("RKCommonPropertiesHandler") &&
                   common->isVisible();
        }))
        return fail("the shape and the text box show no common panel");
    auto *commonText = common->findChild<RKTextCustomPropertyViewHandler *>();
    if (!commonText || !commonText->isVisible())
        return fail("the common panel shows no text section");
    screen.clickWidget(commonText->styleCells()->button(kTextStyleUnderline));
    if (!testsupport::spinUntil([&] {
            return shape->textAttributes()->textStyle() == kTextStyleUnderline &&
                   text->textAttributes()->textStyle() == kTextStyleUnderline;
        }))
        return fail("the common underline left the shape's text at %lld and the box's at %lld",
                    qint64(shape->textAttributes()->textStyle()),
                    qint64(text->textAttributes()->textStyle()));
    std::printf("the shape panel's text section styled the shape's text\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("shape-text-panel"), useTheShapesTextSection);

} // namespace

TEST(ShapeTextPanelOnScreen, TheTextSectionFollowsTheKindSizesTheNextShapeAndStylesASelectedOneUndoably)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("shape-text-panel"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
