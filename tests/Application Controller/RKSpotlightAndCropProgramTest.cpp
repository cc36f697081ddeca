// The spotlight and the crop of the real main window on an X server of the test's own: chosen on the
// palette's effects tab, an area dragged on the canvas, flattened with the panel's button after the
// question, which the person answers.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Application Controller/RKMainUIController.h"
#include "Application Controller/RKPalletteUIController.h"
#include "Application Controller/RKTabViewControl.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIContext.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

bool isChecker(QRgb pixel)
{
    return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
}

// The pixel at picture point (x, y), y up.
QRgb at(const QImage &picture, int x, int y)
{
    return picture.pixel(x, picture.height() - 1 - y);
}

// The size panel beside the pointer, when it is up.
QWidget *shownSizePanel()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("CoordinatePanel") && window->isVisible())
            return window;
    return nullptr;
}

// What is wrong with the flattened base picture; empty when the effect did its work.
using Check = std::function<QString(const QImage &flattened, RKImageDocument &document)>;

// Chooses the effect on the effects tab, drags an area from (100, 80) to (260, 200) of the picture and
// flattens it with the panel's button, answering the question; then checks the flattened picture.
// halfway answers what is wrong halfway through the drag, empty when nothing is.
int flattenWithTheEffectChosenOnThePalette(
    int effectId, const char *panelName, const Check &check,
    const std::function<QString(RKEditorView &, QWidget &)> &halfway = {})
{
    const QString display = qEnvironmentVariable("DISPLAY");
    platform::UserDefaults::standardUserDefaults().setObject(true, kShowFlattenMsg);
    // The document's own package: one filed in a library would be saved there, and fail, with an alert.
    QTemporaryDir folder;
    RKEngine *engine = RKEngine::sharedEngine();
    PolishedWindow window;
    RKMainUIController controller(&window);
    window.resize(1200, 800);
    window.show();
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return fail("the window was never exposed");
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Shot.ravik")), picture);
    engine->setActiveDocument(document);
    RKEditorViewController *editor = controller.editorViewController();
    if (!testsupport::spinUntil([&] { return editor->currentDocument() == document; }, 20000))
        return fail("the document never reached the editor");

    QString failure;
    QWidget *panel =
        chooseEffectOnThePalette(display, controller.palletteController(), effectId, panelName, failure);
    if (!panel)
        return fail("%s", qPrintable(failure));

    RKEditorView *canvas = controller.editorView();
    const QPointF from(100, 80), to(260, 200);
    if (!movePointerAndWait(display, canvasPointOnScreen(canvas, from)))
        return fail("the pointer never reached the canvas");
    testsupport::pressPointerButton(display, 1, true);
    for (int step = 1; step <= 8; ++step) {
        if (!movePointerAndWait(display, canvasPointOnScreen(canvas, from + (to - from) * step / 8.0)))
            return fail("the pointer did not follow the drag");
        if (step == 4 && halfway &&
            !testsupport::spinUntil([&] { return halfway(*canvas, *panel).isEmpty(); }, 5000))
            return fail("%s", qPrintable(halfway(*canvas, *panel)));
    }
    testsupport::pressPointerButton(display, 1, false);
    if (halfway && !testsupport::spinUntil([] { return !shownSizePanel(); }))
        return fail("the size panel stays after the drag");

    failure = flattenWithThePanelsButton(display, window, panel, QStringLiteral("mFlattenDoneButton"));
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const auto flatPicture = [&] { return flatBasePicture(*document); };
    if (!testsupport::spinUntil([&] { return check(flatPicture(), *document).isEmpty(); }, 10000))
        return fail("%s", qPrintable(check(flatPicture(), *document)));
    std::printf("flattened with the effect %d chosen on the palette\n", effectId);
    return 0;
}

QString spotlightResult(const QImage &flattened, RKImageDocument &)
{
    if (flattened.size() != QSize(kWidth, kHeight))
        return QStringLiteral("the spotlight changed the picture's size");
    if (!isChecker(at(flattened, 180, 140)))
        return QStringLiteral("the area is not sharp");
    if (isChecker(at(flattened, 40, 40)) || qRed(at(flattened, 40, 40)) > 100)
        return QStringLiteral("outside the area the picture is not blurred and dimmed");
    return {};
}

// The picture and the canvas are cut to the dragged area in whole pixels, give or take the screen's
// rounding of the drag's ends.
QString cropResult(const QImage &flattened, RKImageDocument &document)
{
    const QSize size = flattened.size();
    if (std::abs(size.width() - 160) > 6 || std::abs(size.height() - 120) > 6)
        return QStringLiteral("the picture is %1 x %2, not the area's size")
            .arg(size.width())
            .arg(size.height());
    if (document.getCanvasRect().size() != QSizeF(size))
        return QStringLiteral("the canvas is not the cropped picture's size");
    if (!isChecker(at(flattened, size.width() / 2, size.height() / 2)))
        return QStringLiteral("the cropped picture is not the picture's own pixels");
    return {};
}

int spotlight()
{
    return flattenWithTheEffectChosenOnThePalette(2006, "RKSpotlightPropertiesHandler", spotlightResult);
}

QString cropSizeHalfway();

// Whether the screen shows a point of the picture as it is, black or white, not shaded.
bool shownUnshaded(const QImage &shot, RKEditorView &canvas, QPointF imagePoint)
{
    // Of a point's few neighbours, on a one-pixel checkerboard, one at least is white when unshaded.
    const QPoint at = canvasPointOnScreen(&canvas, imagePoint);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (qGray(shot.pixel(at + QPoint(dx, dy))) > 200)
                return true;
    return false;
}

// Halfway through the drag the area is 80 x 60, give or take the screen's rounding; the screen shows the
// picture as it is inside the area dragged so far and shaded everywhere else; and the panel says what
// applies the crop.
QString cropHalfway(RKEditorView &canvas, QWidget &panel)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The area runs from (100, 80) to (180, 140) of the picture.
    for (const QPointF inside : {QPointF(104, 84), QPointF(140, 110), QPointF(176, 136), QPointF(176, 84)})
        if (!shownUnshaded(shot, canvas, inside))
            return QStringLiteral("the screen shades %1,%2, inside the area being dragged")
                .arg(inside.x())
                .arg(inside.y());
    for (const QPointF outside : {QPointF(96, 76), QPointF(184, 144), QPointF(40, 150), QPointF(300, 150),
                                  QPointF(390, 150), QPointF(396, 290), QPointF(200, 8)})
        if (shownUnshaded(shot, canvas, outside))
            return QStringLiteral("the screen does not shade %1,%2, outside the area being dragged")
                .arg(outside.x())
                .arg(outside.y());
    const auto *note = panel.findChild<QLabel *>(QStringLiteral("cropPendingNote"));
    if (!note || !note->isVisible() || !note->text().contains(QStringLiteral("Flatten")))
        return QStringLiteral("the crop's panel does not say that Flatten applies the crop");
    return cropSizeHalfway();
}

// Halfway through the drag the area is 80 x 60, give or take the screen's rounding.
QString cropSizeHalfway()
{
    QWidget *panel = shownSizePanel();
    auto *field = panel ? panel->findChild<QLabel *>(QStringLiteral("CoordinateField")) : nullptr;
    if (!field)
        return QStringLiteral("no size panel beside the pointer while the area is drawn");
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("^W:(\\d+) H:(\\d+)$")).match(field->text());
    if (!size.hasMatch() || std::abs(size.captured(1).toInt() - 80) > 4 ||
        std::abs(size.captured(2).toInt() - 60) > 4)
        return QStringLiteral("the size panel shows \"%1\", not the area's size").arg(field->text());
    return {};
}

int crop()
{
    return flattenWithTheEffectChosenOnThePalette(2005, "RKCropPropertiesHandler", cropResult, cropHalfway);
}
const bool kSpotlightRegistered =
    testsupport::registerChildProcess(QStringLiteral("spotlight-main-window"), spotlight);
const bool kCropRegistered = testsupport::registerChildProcess(QStringLiteral("crop-main-window"), crop);

} // namespace

TEST(SpotlightMainWindow, TheEffectsTabsSpotlightKeepsTheDraggedAreaSharpAndFlattensAfterTheQuestion)
{
    ASSERT_TRUE(kSpotlightRegistered);
    runChildOnXvfb(QStringLiteral("spotlight-main-window"));
}

TEST(CropMainWindow, TheEffectsTabsCropCutsPictureAndCanvasToTheDraggedAreaAfterTheQuestion)
{
    ASSERT_TRUE(kCropRegistered);
    runChildOnXvfb(QStringLiteral("crop-main-window"));
}
