#pragma once

// What the program tests of the palette's effects do through the X server as a person does: choose an
// effect on the effects tab, press a panel's flatten button and confirm the question, and read back the
// flattened picture.
#include "Application Controller/PaletteTestSupport.h"
#include "Application Controller/RKMainMenu.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKMainUIView.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKTabViewControl.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIContext.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QSlider>
#include <QString>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

// A click at a point of the screen once the pointer is there; false when the pointer never got there.
inline bool clickWhenThere(const QString &display, QPoint at)
{
    if (!movePointerAndWait(display, at))
        return false;
    testsupport::pressPointerButton(display, 1, true);
    testsupport::pressPointerButton(display, 1, false);
    return true;
}

// A click on a point of the widget once it is laid out where it will stay: the widget is under the point
// then.
inline bool clickInside(const QString &display, QWidget *widget,
                        const std::function<QPoint(const QWidget &)> &where)
{
    const std::optional<QPoint> at = testsupport::settledPointOf(widget, where);
    return at && clickWhenThere(display, *at);
}

inline bool clickCentreOf(const QString &display, QWidget *widget)
{
    return clickInside(display, widget, [](const QWidget &shown) { return shown.rect().center(); });
}

// A check box takes clicks on its box, at its left end, not on the empty rest of its row.
inline bool clickCheckBox(const QString &display, QWidget *box)
{
    return clickInside(display, box, [](const QWidget &shown) { return QPoint(8, shown.height() / 2); });
}

// Clicks the effects tab and then the effect's cell; the panel shown for it, which must be named
// panelName, or null (with what went wrong in failure).
inline QWidget *chooseEffectOnThePalette(const QString &display, RKPalletteUIController *palette,
                                         int effectId, const char *panelName, QString &failure)
{
    RKTabViewControl *tabs = palette ? palette->tabViewControl() : nullptr;
    if (!tabs ||
        !clickWhenThere(display,
                        tabs->mapToGlobal(tabs->segmentRect(RKPalletteUIController::Effects).center())) ||
        !testsupport::spinUntil(
            [&] { return palette->selectedPalletteType() == RKPalletteUIController::Effects; })) {
        failure = QStringLiteral("the click on the effects tab did not show the effects");
        return nullptr;
    }
    // The effects come with the editor alone: the editor slides to its new size before anything is
    // clicked on it.
    auto *views = qobject_cast<RKMainUIView *>(palette->parentWidget());
    if (views && !testsupport::spinUntil([&] { return views->isSettled(); })) {
        failure = QStringLiteral("the window's views never came to rest");
        return nullptr;
    }
    QAbstractButton *cell = palette->effectButton(effectId);
    if (!cell || !testsupport::spinUntil([&] { return cell->isVisible(); }) ||
        !clickCentreOf(display, cell) ||
        !testsupport::spinUntil([&] { return palette->currentPalletteType() == effectId; })) {
        failure = QStringLiteral("the click on the cell did not choose the effect %1").arg(effectId);
        return nullptr;
    }
    QWidget *panel = nullptr;
    if (!testsupport::spinUntil([&] {
            panel = palette->shownPropertiesView();
            return panel && panel->objectName() == QLatin1String(panelName) && panel->isVisible();
        })) {
        failure = QStringLiteral("the panel %1 is not shown").arg(QLatin1String(panelName));
        return nullptr;
    }
    return panel;
}

// The real main window showing one picture document of 400 x 300 in one colour, which has a package of
// its own (one filed in a library would be saved there, and fail, with an alert), with an effect chosen
// on the palette's effects tab. The flatten question is asked.
struct EffectsWindow {
    PolishedWindow window;
    RKMainUIController controller{&window};
    RKMainMenu menu;
    QTemporaryDir folder;
    std::shared_ptr<RKImageDocument> document;
    QWidget *panel = nullptr;

    // The program's menus in the window's bar, so that their keys work.
    void installMenus()
    {
        controller.installIn(menu);
        for (QAction *item : menu.menuBar()->actions())
            window.menuBar()->addAction(item);
    }

    // Shows the window with the picture and chooses the effect, whose panel must be named panelName;
    // empty when that is done, else what went wrong.
    QString open(QRgb colour, int effectId, const char *panelName)
    {
        const QString display = qEnvironmentVariable("DISPLAY");
        platform::UserDefaults::standardUserDefaults().setObject(true, kShowFlattenMsg);
        window.resize(1200, 800);
        window.show();
        if (!testsupport::spinUntil(
                [&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
            return QStringLiteral("the window was never exposed");
        document = chooseDocument(QStringLiteral("Shot.ravik"), colour);
        if (!document)
            return QStringLiteral("the document never reached the editor");
        QString failure;
        panel =
            chooseEffectOnThePalette(display, controller.palletteController(), effectId, panelName, failure);
        return failure;
    }

    // A new document of 400 x 300 in one colour made the engine's active one, as choosing it in the
    // library does; null when it never reaches the editor.
    std::shared_ptr<RKImageDocument> chooseDocument(const QString &name, QRgb colour)
    {
        QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
        picture.fill(colour);
        auto chosen = imagetest::newDocument(folder.filePath(name), picture);
        RKEngine::sharedEngine()->setActiveDocument(chosen);
        if (!testsupport::spinUntil(
                [&] { return controller.editorViewController()->currentDocument() == chosen; }, 20000))
            return nullptr;
        return chosen;
    }
};

// Clicks the slider of the panel's row for the key, which gives it the keyboard, and presses the key
// (End, Home, ...) that takes it to where the test wants it; the slider, or null (with what went wrong).
inline QSlider *moveSliderByKey(const QString &display, QWidget *panel, const QString &rowKey,
                                uint32_t keysym, const std::function<bool(const QSlider &)> &arrived,
                                QString &failure)
{
    QWidget *row = panel->findChild<QWidget *>(rowKey);
    auto *slider = row ? row->findChild<QSlider *>() : nullptr;
    if (!slider) {
        failure = QStringLiteral("the panel has no slider %1").arg(rowKey);
        return nullptr;
    }
    const QRect shownPart = slider->visibleRegion().boundingRect();
    if (shownPart.isEmpty() || !clickWhenThere(display, slider->mapToGlobal(shownPart.center())) ||
        !testsupport::spinUntil([&] { return slider->hasFocus(); })) {
        failure = QStringLiteral("a click on the slider %1 did not give it the keyboard").arg(rowKey);
        return nullptr;
    }
    if (!testsupport::pressKeys(display, {keysym}) ||
        !testsupport::spinUntil([&] { return arrived(*slider); })) {
        failure = QStringLiteral("the key did not move the slider %1 (it is at %2)")
                      .arg(rowKey)
                      .arg(slider->value());
        return nullptr;
    }
    return slider;
}

inline constexpr uint32_t kEndKey = 0xff57;
inline constexpr uint32_t kHomeKey = 0xff50;

// Presses the question's button of the role once the question is up; false when none comes.
inline bool answerShownQuestion(const QString &display, QWidget &window, QMessageBox::ButtonRole role)
{
    QMessageBox *question = shownQuestion(window);
    if (!question)
        return false;
    for (QAbstractButton *button : question->buttons())
        if (question->buttonRole(button) == role)
            return clickCentreOf(display, button);
    return false;
}

// Presses the panel's flatten button and confirms the question; empty when that went, else what did not.
inline QString flattenWithThePanelsButton(const QString &display, QWidget &window, QWidget *panel,
                                          const QString &buttonName)
{
    auto *flatten = panel->findChild<QAbstractButton *>(buttonName);
    if (!flatten || !testsupport::spinUntil([&] { return flatten->isVisible() && flatten->isEnabled(); }) ||
        !clickCentreOf(display, flatten))
        return QStringLiteral("the panel has no flatten button to press");
    if (!answerShownQuestion(display, window, QMessageBox::AcceptRole))
        return QStringLiteral("the flatten button asked nothing to confirm");
    if (!testsupport::spinUntil([] { return !RKFlattenSheet::alert(); }))
        return QStringLiteral("the question never went");
    return {};
}

// The document's base picture as pixels; null when it has none.
inline QImage flatBasePicture(RKImageDocument &document)
{
    const auto base = document.getbaseImage();
    return base ? platform::CIContext().createCGImage(base->image(), base->image().extent()) : QImage();
}

// The colour in the middle of a cell's preview; 0 while it has none.
inline QRgb previewColour(const QAbstractButton &cell)
{
    const QIcon icon = cell.icon();
    const QImage shown = icon.isNull() ? QImage() : icon.pixmap(cell.iconSize()).toImage();
    return shown.isNull() ? 0 : shown.pixel(shown.rect().center()) | 0xff000000u;
}

// Runs the registered child program on an X server of its own; it must end with 0.
inline void runChildOnXvfb(const QString &child)
{
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(child, server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
