// The text tool chosen from the palette of the real main window on an X server of the test's own: a click
// makes a text box, the keyboard types into it at 200 % (an emoji and a letter with a combining accent
// among the keys), a click outside ends the edit; a turned box is edited again by a double click and made
// bold by its key; the document is saved and opened again.
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Engine/RKEngine.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/Editor/RKTextEditorView.h"
#include "UI/PolishedWindow.h"
#include "support/KeyboardPresser.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr uint32_t kControlKey = 0xffe3;
constexpr uint32_t kEqualKey = 0x3d;
constexpr uint32_t kLetterB = 0x62;
// Keys the test's keyboard gets before the program starts: an emoji and a combining acute accent.
constexpr uint32_t kGrinningFace = 0x100'0000 + 0x1F600;
constexpr uint32_t kCombiningAcute = 0x100'0000 + 0x0301;

QList<std::shared_ptr<RKTextObject>> textsOf(const RKImageDocument &document)
{
    QList<std::shared_ptr<RKTextObject>> found;
    for (const auto &object : document.annotationContainer()->annotations())
        if (auto text = std::dynamic_pointer_cast<RKTextObject>(object))
            found.append(text);
    return found;
}

int typeIntoTextBoxes()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();

    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    for (QAction *item : menu.menuBar()->actions())
        window.menuBar()->addAction(item);
    window.resize(1200, 800);
    window.show();
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return testsupport::childFailure("the window was never exposed");
    RKPalletteUIController *palette = controller.palletteController();
    if (!palette)
        return testsupport::childFailure("the main window shows no palette");

    QImage picture(300, 200, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("Text.ravik"));
    const auto document = imagetest::newDocument(package, picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return testsupport::childFailure("the document never reached the editor");
    RKEditorView *canvas = controller.editorView();
    const auto onScreen = [&](QPointF documentPoint) {
        const QPointF widget = canvas->widgetPointFromView(canvas->imageTransform()->map(documentPoint));
        return canvas->mapToGlobal(widget.toPoint());
    };
    const auto settle = [] { testsupport::spinUntil([] { return false; }, 60); };
    const auto click = [&](QPointF at) {
        testsupport::movePointerTo(display, onScreen(at));
        settle();
        testsupport::pressPointerButton(display, 1, true);
        settle();
        testsupport::pressPointerButton(display, 1, false);
        settle();
    };
    const auto doubleClick = [&](QPointF at) {
        testsupport::movePointerTo(display, onScreen(at));
        settle();
        for (int i = 0; i < 2; ++i) {
            testsupport::pressPointerButton(display, 1, true);
            testsupport::pressPointerButton(display, 1, false);
        }
        settle();
    };
    const auto keys = [&](std::initializer_list<uint32_t> keysyms) {
        window.activateWindow();
        if (!testsupport::spinUntil([&] { return QApplication::activeWindow() == &window; }))
            return false;
        return testsupport::pressKeys(display, keysyms);
    };
    RKTextEditorView *typing = canvas->textEditor();
    const auto type = [&](const QList<uint32_t> &keysyms, const QString &expected) {
        for (uint32_t keysym : keysyms)
            if (!testsupport::pressKeys(display, {keysym}))
                return false;
        return testsupport::spinUntil([&] { return typing->string() == expected; });
    };

    // 200 %, from the View menu's key.
    for (int press = 0; press < 8 && editor->imageScaleFactor() < 200; ++press) {
        const double before = editor->imageScaleFactor();
        if (!keys({kControlKey, kEqualKey}))
            return testsupport::childFailure("the main window never had the keyboard");
        testsupport::spinUntil([&] { return editor->imageScaleFactor() != before; });
    }
    if (editor->imageScaleFactor() != 200)
        return testsupport::childFailure("the zoom went to %g %%", editor->imageScaleFactor());

    const auto choose = [&](int tool) {
        QAbstractButton *cell = palette->toolButton(tool);
        if (!cell)
            return false;
        testsupport::movePointerTo(display, cell->mapToGlobal(cell->rect().center()));
        settle();
        testsupport::pressPointerButton(display, 1, true);
        settle();
        testsupport::pressPointerButton(display, 1, false);
        return testsupport::spinUntil([&] { return palette->getActiveToolId() == QString::number(tool); });
    };
    if (!choose(1009))
        return testsupport::childFailure("the text cell did not choose the text tool");

    // A click, and the keys go into the new box.
    click({60, 150});
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return testsupport::childFailure("the click with the text tool started no edit");
    const QString first =
        QStringLiteral("hi ") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("e\u0301");
    if (!type({0x68, 0x69, 0x20, kGrinningFace, 0x65, kCombiningAcute}, first))
        return testsupport::childFailure("the box holds \"%s\"", qPrintable(typing->string()));
    // The box grows with the text: it reaches right of where it was clicked.
    click({250, 40});
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && textsOf(*document).size() == 1; }))
        return testsupport::childFailure("a click outside the box did not end the edit with one text box");
    const auto text = textsOf(*document).front();
    if (text->text() != first)
        return testsupport::childFailure("the text box holds \"%s\"", qPrintable(text->text()));
    if (text->visibleTextBounds().left() > 61 || text->visibleTextBounds().width() < 40)
        return testsupport::childFailure("the box lies at %g,%g %gx%g", text->visibleTextBounds().x(),
                                         text->visibleTextBounds().y(), text->visibleTextBounds().width(),
                                         text->visibleTextBounds().height());

    // Turned, edited again by a double click on its text: the caret goes to the end.
    text->rotateByAngle(30);
    const QPointF centre = text->location();
    if (!choose(3001))
        return testsupport::childFailure("the select cell did not choose the selection tool");
    doubleClick(centre);
    if (!testsupport::spinUntil([&] { return typing->isEditing(); }))
        return testsupport::childFailure("a double click on the text did not edit it");
    const QString second = first + QStringLiteral("s");
    if (!type({0x73}, second))
        return testsupport::childFailure("the edited box holds \"%s\"", qPrintable(typing->string()));
    click({250, 40});
    if (!testsupport::spinUntil([&] { return !typing->isEditing() && text->text() == second; }))
        return testsupport::childFailure("the second edit did not reach the text box");

    // Selected by a click on it, bold by its key.
    click(centre);
    if (!testsupport::spinUntil([&] { return text->selectionState(); }))
        return testsupport::childFailure("a click on the text box did not select it");
    if (!keys({kControlKey, kLetterB}) ||
        !testsupport::spinUntil([&] { return (text->textAttributes()->fontWeight() & 2) != 0; }))
        return testsupport::childFailure("Ctrl+B did not make the text bold");

    document->saveDocument();
    const auto reopened = imagetest::loaded(package);
    if (!reopened || !reopened->isLoaded())
        return testsupport::childFailure("the saved document does not open");
    const auto texts = textsOf(*reopened);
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
    std::printf("typed, edited, made bold, saved and read back a text box\n");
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
