// The text and shape tools chosen from the palette of the real main window on an X server of the test's
// own: a click with the text tool makes a text box, the keyboard types into it at 200 % (an emoji and a
// letter with a combining accent among the keys), a click outside ends the edit; the box is turned and
// edited again by a double click, where an input method commits a word too; it is made bold by its key;
// a shape dragged out with the shape tool is typed into at once; the document is saved and opened again.
#include "Application Controller/MainWindowOnScreen.h"
#include "Engine/DrawableObjects/RKShapeText.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "UI/Editor/RKTextEditorView.h"
#include "support/XvfbServer.h"

#include <QInputMethodEvent>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kEqualKey = 0x3d;
constexpr uint32_t kLetterB = 0x62;
// Keys the test's keyboard gets before the program starts: an emoji and a combining acute accent.
constexpr uint32_t kGrinningFace = 0x100'0000 + 0x1F600;
constexpr uint32_t kCombiningAcute = 0x100'0000 + 0x0301;

int typeIntoTextBoxes()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    MainWindowOnScreen screen;
    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    if (const QString failure = screen.open(picture, QStringLiteral("Text"), QSize(1200, 800));
        !failure.isEmpty())
        return testsupport::childFailure("%s", qPrintable(failure));
    const auto document = screen.document;
    RKEditorViewController *editor = screen.editor();
    RKTextEditorView *typing = screen.canvas()->textEditor();
    const auto type = [&](const QList<uint32_t> &keysyms, const QString &expected) {
        for (uint32_t keysym : keysyms)
            if (!testsupport::pressKeys(display, {keysym}))
                return false;
        return testsupport::spinUntil([&] { return typing->string() == expected; });
    };

    // 200 %, from the View menu's key.
    for (int press = 0; press < 8 && editor->imageScaleFactor() < 200; ++press) {
        const double before = editor->imageScaleFactor();
        if (!screen.keys({kControlKey, kEqualKey}))
            return testsupport::childFailure("the main window never had the keyboard");
        testsupport::spinUntil([&] { return editor->imageScaleFactor() != before; });
    }
    if (editor->imageScaleFactor() != 200)
        return testsupport::childFailure("the zoom went to %g %%", editor->imageScaleFactor());

    if (!screen.choose(1009))
        return testsupport::childFailure("the text cell did not choose the text tool");
    // A click, and the keys go into the new box.
    screen.click({60, 150});
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return testsupport::childFailure("the click with the text tool started no edit");
    const QString first =
        QStringLiteral("hi ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("e\u0301");
    if (!type({0x68, 0x69, 0x20, kGrinningFace, 0x65, kCombiningAcute}, first))
        return testsupport::childFailure("the box holds \"%s\"", qPrintable(typing->string()));
    // The box grows with the text: it reaches right of where it was clicked.
    screen.click({250, 40});
    if (!testsupport::spinUntil(
            [&] { return !typing->isEditing() && objectsOf<RKTextObject>(*document).size() == 1; }))
        return testsupport::childFailure("a click outside the box did not end the edit with one text box");
    const auto text = objectsOf<RKTextObject>(*document).front();
    if (text->text() != first)
        return testsupport::childFailure("the text box holds \"%s\"", qPrintable(text->text()));
    if (text->visibleTextBounds().left() > 61 || text->visibleTextBounds().width() < 40)
        return testsupport::childFailure("the box lies at %g,%g %gx%g", text->visibleTextBounds().x(),
                                         text->visibleTextBounds().y(), text->visibleTextBounds().width(),
                                         text->visibleTextBounds().height());

    // Turned, edited again by a double click on its text: the caret goes to the end.
    text->rotateByAngle(30);
    const QPointF centre = text->location();
    if (!screen.choose(3001))
        return testsupport::childFailure("the select cell did not choose the selection tool");
    screen.doubleClick(centre);
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return testsupport::childFailure("a double click on the text did not edit it");
    if (!type({0x73}, first + QStringLiteral("s")))
        return testsupport::childFailure("the edited box holds \"%s\"", qPrintable(typing->string()));
    // An input method composes a word in place over the turned box and then commits it.
    QObject *focus = QGuiApplication::focusObject();
    if (focus != screen.canvas())
        return testsupport::childFailure("the canvas does not have the keyboard while the text is edited");
    QInputMethodEvent composing(QStringLiteral("nihon"), {});
    QCoreApplication::sendEvent(focus, &composing);
    if (!typing->hasMarkedText() || typing->string() != first + QStringLiteral("snihon"))
        return testsupport::childFailure("the composition shows \"%s\"", qPrintable(typing->string()));
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("\u65e5\u672c"));
    QCoreApplication::sendEvent(focus, &committed);
    const QString second = first + QStringLiteral("s\u65e5\u672c");
    if (typing->hasMarkedText() || typing->string() != second)
        return testsupport::childFailure("the commit left \"%s\"", qPrintable(typing->string()));
    screen.click({250, 40});
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && text->text() == second; }))
        return testsupport::childFailure("the second edit did not reach the text box");

    // Selected by a click on it, bold by its key.
    screen.click(centre);
    if (!testsupport::spinUntil([&] { return text->selectionState(); }))
        return testsupport::childFailure("a click on the text box did not select it");
    if (!screen.keys({kControlKey, kLetterB}) ||
        !testsupport::spinUntil([&] { return (text->textAttributes()->fontWeight() & 2) != 0; }))
        return testsupport::childFailure("Ctrl+B did not make the text bold");

    // A shape dragged out with the shape tool is typed into at once.
    if (!screen.choose(1001))
        return testsupport::childFailure("the shape cell did not choose the shape tool");
    screen.drag({{150, 60}, {200, 40}, {260, 20}});
    if (!testsupport::spinUntil(
            [&] { return typing->isEditing() && objectsOf<RKShapeText>(*document).size() == 1; }))
        return testsupport::childFailure("the dragged-out shape was not typed into");
    const auto shape = objectsOf<RKShapeText>(*document).front();
    if (!type({0x6f, 0x6b}, QStringLiteral("ok")))
        return testsupport::childFailure("the shape holds \"%s\"", qPrintable(typing->string()));
    screen.click({40, 20});
    if (!testsupport::spinUntil(
            [&] { return !typing->isEditing() && shape->text() == QStringLiteral("ok"); }))
        return testsupport::childFailure("the shape's text did not reach it");

    document->saveDocument();
    const auto reopened = imagetest::loaded(screen.package);
    if (!reopened || !reopened->isLoaded())
        return testsupport::childFailure("the saved document does not open");
    const auto texts = objectsOf<RKTextObject>(*reopened);
    if (texts.size() != 1)
        return testsupport::childFailure("%lld text boxes came back", qint64(texts.size()));
    const auto back = texts.front();
    if (back->text() != second || back->angle() != text->angle() ||
        back->textAttributes()->fontWeight() != text->textAttributes()->fontWeight() ||
        back->textAttributes()->fontName() != text->textAttributes()->fontName() ||
        back->fontSize() != text->fontSize() || back->location() != text->location() ||
        back->size() != text->size())
        return testsupport::childFailure("the text box came back as \"%s\" turned %g, traits %llu, %s %g",
                                         qPrintable(back->text()), back->angle(),
                                         qulonglong(back->textAttributes()->fontWeight()),
                                         qPrintable(back->textAttributes()->fontName()), back->fontSize());
    const auto shapes = objectsOf<RKShapeText>(*reopened);
    if (shapes.size() != 1 || shapes.front()->text() != shape->text() ||
        shapes.front()->size() != shape->size())
        return testsupport::childFailure("the shape's text did not come back");
    std::printf("typed, composed, edited, made bold, saved and read back a text box and a shape's text\n");
    return 0;
}

const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("text-tool"), typeIntoTextBoxes);

} // namespace

TEST(TextToolProgram, ATextBoxTypedAtTwiceTheZoomEditedAgainTurnedMadeBoldSavedAndReadBack)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->startWindowManager());
    // The keyboard gets keys for what no key of it types.
    ASSERT_TRUE(testsupport::addKeysyms(server->displayName(), {kGrinningFace, kCombiningAcute}));
    const auto outcome =
        testsupport::runChildProcessOnDisplay(QStringLiteral("text-tool"), server->displayName(), 120000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
