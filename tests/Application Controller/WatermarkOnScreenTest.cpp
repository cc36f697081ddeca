// The watermark reached as a person reaches it: Edit › Arrange › Watermark… of the real main window, on an
// X server of the test's own, shows its panel in the effects column; a text typed into it at 30 % opacity
// and its Flatten button, confirmed, stamp the text into the picture, and one Edit › Undo gives the picture
// back.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Document/RKImageDocument.h"
#include "Document/RKPackageFiles.h"
#include "Engine/Actions/RKWatermarkAction.h"
#include "Engine/RKEngine.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "UI/Properties/Panels/RKPanelView.h"
#include "UI/Properties/Panels/RKWatermarkPropertiesHandler.h"
#include "support/KeyboardPresser.h"
#include "support/PointerArrival.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using testsupport::childFailure;

constexpr uint32_t kRightKey = 0xff53;
// The same value fills red, green and blue of the test picture, so one number serves to spot
// changed pixels and to work out how dark the letters must be.
constexpr int kGround = 200;

// The item of the menu with the title, its keys (after a tab) left aside.
QAction *actionTitled(QMenu *menu, const QString &title)
{
    // The title has to match exactly: "Undo" finds an item whose text is "Undo", a tab and its
    // keys, while a mnemonic ampersand or three dots in place of "…" would not match.
    for (QAction *action : menu->actions())
        if (action->text().section(QLatin1Char('\t'), 0, 0) == title)
            return action;
    // Callers check for null before they ask the item for its submenu, geometry or state.
    return nullptr;
}

// The darkest grey of the picture, and how many pixels differ from its ground.
struct Look {
    // Starts at the brightest value so that the first pixel read replaces it; an unstamped picture
    // therefore gives darkest 200 and marked 0.
    int darkest = 255;
    int marked = 0;
};
// Darkness is read from green alone, which is enough because black over an even grey lowers the
// channels alike.
Look lookAt(const QImage &picture)
{
    Look look;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            look.darkest = std::min(look.darkest, qGreen(pixel));
            look.marked += qGreen(pixel) != kGround || qRed(pixel) != kGround ? 1 : 0;
        }
    return look;
}

// Runs in the child process, where each step waits for its visible effect before the next input is
// sent. The first effect that fails to come ends the run with a message naming it, and 0 is
// returned only after the undo has been seen to restore the picture.
int stampATextThroughTheMenu()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    RKEngine *engine = RKEngine::sharedEngine();
    // A later step answers the question that Flatten asks, so the preference for it is switched on
    // before the panel is used.
    platform::UserDefaults::standardUserDefaults().setObject(true, kShowFlattenMsg);
    // Declared before the window and the controller, so it is destroyed after them and the package
    // folder still exists while they are torn down.
    QTemporaryDir folder;
    PolishedWindow window;
    RKMainUIController controller(&window);
    RKMainMenu menu;
    controller.installIn(menu);
    window.setMenuBar(menu.menuBar());
    window.resize(1100, 720);
    window.show();
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return childFailure("the main window never became active");

    // A saved picture of one grey, 400 × 300.
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(kGround, kGround, kGround));
    auto document = std::make_shared<RKImageDocument>();
    document->initializeDocumentMembersWithImage(picture);
    const QString package = folder.path() + QStringLiteral("/Shot.ravik");
    // The folder has to exist before the document is given its path and saved there.
    if (!RKPackageFiles::createPackageFolder(package))
        return childFailure("no package folder");
    document->setDocumentPath(package);
    document->setDocumentSaveState(false);
    document->saveDocument();
    engine->setActiveDocument(document);
    // Making the document active in the engine is not taken as proof that the editor has it; menu
    // actions wait until the editor reports this very document.
    if (!testsupport::spinUntil(
            [&] { return controller.editorViewController()->currentDocument() == document; }, 20000))
        return childFailure("the document never reached the editor");
    // Renders the document anew on each call, so the same lambda shows the state before the stamp,
    // after it and after the undo. Results are converted to ARGB32 because QImage treats pictures
    // of different formats as unequal.
    const auto shown = [&] { return document->getImageWithType(RKImageDocument::kRenderWithCanvas); };
    const QImage before = shown().convertToFormat(QImage::Format_ARGB32);

    // Edit, then Arrange (its submenu opens under the pointer), then the item.
    QMenu *edit = menu.menu(RKMainMenu::Menu::Edit);
    QMenuBar *bar = menu.menuBar();
    clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center()));
    if (!testsupport::spinUntil([&] { return edit->isVisible(); }, 10000))
        return childFailure("the click on Edit opened no menu");
    QAction *arrangeItem = actionTitled(edit, QStringLiteral("Arrange"));
    if (!arrangeItem || !arrangeItem->menu())
        return childFailure("the Edit menu has no Arrange submenu");
    QMenu *arrange = arrangeItem->menu();
    // The pointer only hovers here; the submenu is expected to open without a click.
    testsupport::movePointerTo(display, edit->mapToGlobal(edit->actionGeometry(arrangeItem).center()));
    if (!testsupport::spinUntil([&] { return arrange->isVisible(); }, 10000))
        return childFailure("Arrange did not open its submenu");
    QAction *item = actionTitled(arrange, QStringLiteral("Watermark…"));
    if (!item || !item->isEnabled())
        return childFailure("Arrange has no enabled Watermark… item");
    const QPoint at = arrange->mapToGlobal(arrange->actionGeometry(item).center());
    // Enters the submenu 4 pixels inside its left edge, at the height of the wanted item, so the
    // remaining move to the item's centre stays on that row and crosses no neighbouring item.
    testsupport::movePointerUntilArrived(display, QPoint(arrange->mapToGlobal(QPoint(4, 0)).x(), at.y()));
    clickOnScreen(display, at);

    RKPalletteUIController *palette = controller.palletteController();
    RKPanelView *view = nullptr;
    // The view is fetched again on every poll, since the column may still show another panel or
    // none. The cast then gives null, and the checks on the view are skipped until it is set.
    if (!testsupport::spinUntil([&] {
            view = qobject_cast<RKPanelView *>(palette->shownPropertiesView());
            return palette->selectedPalletteType() == RKPalletteUIController::Effects && view &&
                   view->objectName() == QStringLiteral("RKWatermarkPropertiesHandler") && view->isVisible();
        }))
        return childFailure("the item showed no watermark panel in the effects column");
    auto *types = qobject_cast<QComboBox *>(view->control(kWatermarkTypeKey));
    auto *text = view->findChild<QLineEdit *>(QStringLiteral("mTextNameField"));
    auto *opacity = qobject_cast<QSlider *>(view->control(kWatermarkOpacityKey + QStringLiteral(".slider")));
    auto *flatten =
        qobject_cast<QPushButton *>(view->control(RKWatermarkPropertiesHandler::kFlattenButtonKey));
    if (!types || !text || !opacity || !flatten)
        return childFailure("the watermark panel lacks its controls");
    // Visibility is asked relative to the panel, so the answer tells whether the field itself is
    // hidden. The starting opacity of 20 is checked because the key presses below count up from
    // it.
    if (text->isVisibleTo(view) || opacity->value() != 20)
        return childFailure("a new panel shows the text field (%d) or opacity %d",
                            int(text->isVisibleTo(view)), opacity->value());

    // "Text" chosen from the kind's list: the field comes.
    clickOnScreen(display, types->mapToGlobal(types->rect().center()));
    QAbstractItemView *list = types->view();
    if (!testsupport::spinUntil([&] { return list->isVisible(); }))
        return childFailure("a click on the kind pop-up opened no list");
    // The row is found by its stored value 1, not by its position in the list. Its rectangle is in
    // viewport coordinates, hence the mapping through the viewport for the click.
    const QRect textItem = list->visualRect(types->model()->index(types->findData(1), 0));
    clickOnScreen(display, list->viewport()->mapToGlobal(textItem.center()));
    if (!testsupport::spinUntil([&] { return text->isVisible(); }))
        return childFailure("choosing Text showed no text field");
    clickOnScreen(display, text->mapToGlobal(text->rect().center()));
    if (!testsupport::spinUntil([&] { return text->hasFocus(); }, 10000))
        return childFailure("the text field did not take the keys");
    // Each letter is pressed together with Shift (0xffe1), which gives the capitals the field is
    // compared with.
    for (const uint32_t key : {uint32_t('R'), uint32_t('A'), uint32_t('V'), uint32_t('I'), uint32_t('K')})
        testsupport::pressKeys(display, {0xffe1, key});
    if (!testsupport::spinUntil([&] { return text->text() == QStringLiteral("RAVIK"); }))
        return childFailure("the field shows \"%s\" after RAVIK was typed", qPrintable(text->text()));

    // The opacity from 20 to 30 with the arrow keys on its slider.
    clickOnScreen(display, knobOf(opacity));
    if (!testsupport::spinUntil([&] { return opacity->hasFocus(); }, 10000))
        return childFailure("the opacity slider did not take the keys");
    // One press is sent per turn and its effect awaited, so no queued presses can run past the
    // goal. A step of 1 takes ten presses; a step of 3 would go 20, 23, 26, 29, 32 and be caught
    // by the check after the loop.
    while (opacity->value() < 30) {
        const int was = opacity->value();
        testsupport::pressKeys(display, {kRightKey});
        if (!testsupport::spinUntil([&] { return opacity->value() != was; }))
            return childFailure("the right arrow left the opacity at %d", was);
    }
    if (opacity->value() != 30)
        return childFailure("the opacity went to %d", opacity->value());

    // Flatten, and the question answered with its Flatten button.
    clickOnScreen(display, flatten->mapToGlobal(flatten->rect().center()));
    QMessageBox *question = shownQuestion(window);
    if (!question)
        return childFailure("Flatten asked nothing");
    // The button is picked by its role, so the check does not depend on its label.
    QAbstractButton *confirm = nullptr;
    for (QAbstractButton *button : question->buttons())
        if (question->buttonRole(button) == QMessageBox::AcceptRole)
            confirm = button;
    if (!confirm || !testsupport::spinUntil([&] { return confirm->isVisible(); }))
        return childFailure("the question has no Flatten button");
    clickOnScreen(display, confirm->mapToGlobal(confirm->rect().center()));
    Look stamped;
    // Any changed pixel ends the wait, and the look that ended it is kept for the darkness check
    // below.
    if (!testsupport::spinUntil([&] {
            stamped = lookAt(shown().convertToFormat(QImage::Format_ARGB32));
            return stamped.marked > 0;
        }))
        return childFailure("the confirmed Flatten left the picture as it was");
    // Black at 30 % over the grey: 0.7 of it where the letters lie whole.
    const int expected = qRound(kGround * 0.7);
    // 200 × 0.7 is 140, so 137 to 143 passes. Softened letter edges are lighter than that and do
    // not affect the minimum. An opacity left at 20 % would give 160, and a text stamped twice
    // about 98; both fail.
    if (std::abs(stamped.darkest - expected) > 3)
        return childFailure("the letters are %d dark, not about %d", stamped.darkest, expected);
    const QImage after = shown().convertToFormat(QImage::Format_ARGB32);
    // The two points lie 5 pixels in from opposite corners: 399 − 5 is 394 and 299 − 5 is 294.
    if (after.pixel(5, 5) != before.pixel(5, 5) || after.pixel(394, 294) != before.pixel(394, 294))
        return childFailure("the watermark reached the picture's corners");
    const std::shared_ptr<RKUndoManager> undo = engine->getActiveUndoManager();
    if (!undo || !undo->canUndo())
        return childFailure("the watermark left nothing to undo");

    // The window gets the keys back, as a window manager gives them once the question is gone (the one
    // of this X server does not), then Edit › Undo: the picture as it was.
    window.activateWindow();
    if (!testsupport::spinUntil([&] { return window.isActiveWindow(); }, 20000))
        return childFailure("the main window did not become active again");
    // The menu must be closed first, as a click on the title of an open menu would close it
    // instead of opening it.
    if (!testsupport::spinUntil([&] { return !edit->isVisible(); }, 10000))
        return childFailure("the Edit menu stayed open after the watermark was chosen");
    clickOnScreen(display, bar->mapToGlobal(bar->actionGeometry(edit->menuAction()).center()));
    if (!testsupport::spinUntil([&] { return edit->isVisible(); }, 10000))
        return childFailure("the click on Edit opened no menu");
    QAction *undoItem = actionTitled(edit, QStringLiteral("Undo"));
    if (!undoItem || !testsupport::spinUntil([&] { return undoItem->isEnabled(); }, 5000))
        return childFailure("Edit › Undo is not offered after the watermark");
    clickOnScreen(display, edit->mapToGlobal(edit->actionGeometry(undoItem).center()));
    // Every pixel must equal the picture taken before the stamp, so a watermark that needed a
    // second undo would fail here.
    if (!testsupport::spinUntil([&] { return shown().convertToFormat(QImage::Format_ARGB32) == before; }))
        return childFailure("after Ctrl+Z %d pixels still differ from the picture",
                            lookAt(shown().convertToFormat(QImage::Format_ARGB32)).marked);
    // The shared engine outlives this function, so it lets go of the document before the window
    // and the package folder are destroyed.
    engine->setActiveDocument(nullptr);
    std::printf("stamped and undone\n");
    return 0;
}

// The initializer runs at program start, before any test, and the name must be the one the test
// passes when it starts the child.
const bool kChildRegistered =
    testsupport::registerChildProcess(QStringLiteral("watermark-window"), stampATextThroughTheMenu);

} // namespace

TEST(WatermarkOnScreen, EditArrangeWatermarkStampsATextAtItsOpacityAndOneUndoGivesThePictureBack)
{
    ASSERT_TRUE(kChildRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("watermark-window"),
                                                               server->displayName(), 180000);
    // The child's checks are not gtest assertions, so its output is printed here to show which
    // step failed.
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
