// The filter, adjust and edge effects of the real main window on an X server of the test's own: chosen on the
// palette's effects tab, their panels' controls moved through the server, the preview checked on the
// canvas's picture, then flattened with the panel's button after the question.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKTool.h"
#include "Platform/Imaging/CIVector.h"
#include "UI/Editor/RKEditorView.h"
#include "UI/Properties/Panels/RKAdjustPropertiesHandler.h"
#include "UI/Properties/Panels/RKEdgesPropertiesHandler.h"
#include "UI/Properties/Panels/RKFilterPropertiesHandler.h"
#include "UI/Properties/Panels/RKMatrixPageView.h"
#include "support/XvfbServer.h"

#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
QImage shownPicture(RKImageDocument &document)
{
    return document.getImageWithType(RKImageDocument::kRenderWithCanvas);
}

int adjustWithThePanelOfTheEffectsTab()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    EffectsWindow shown;
    QString failure = shown.open(qRgb(60, 60, 60), 2002, "RKAdjustPropertiesHandler");
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    RKImageDocument &document = *shown.document;
    QWidget *panel = shown.panel;
    if (document.effectContainer()->count() != 1)
        return fail("choosing the adjust put no effect on the document");
    if (qRed(shownPicture(document).pixel(200, 150)) != 60)
        return fail("the untouched adjust changed the picture");

    // The exposure to its greatest: three stops brighter on the canvas (60 is about 160 then).
    QSlider *exposure = moveSliderByKey(
        display, panel, RKAdjustPropertiesHandler::kExposureKey, kEndKey,
        [](const QSlider &moved) { return moved.value() == moved.maximum(); }, failure);
    if (!exposure)
        return fail("%s", qPrintable(failure));
    if (!testsupport::spinUntil([&] { return qRed(shownPicture(document).pixel(200, 150)) > 140; }))
        return fail("the exposure slider did not brighten the picture (red %d)",
                    qRed(shownPicture(document).pixel(200, 150)));

    failure = flattenWithThePanelsButton(display, shown.window, panel,
                                         RKAdjustPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    if (!testsupport::spinUntil([&] {
            const QImage flat = flatBasePicture(document);
            return !flat.isNull() && qRed(flat.pixel(200, 150)) > 140;
        }))
        return fail("the flattened picture is not brighter");
    // A fresh adjust on the flattened picture, its panel back at the neutral places.
    if (exposure->value() != 0 || document.effectContainer()->count() != 1 ||
        qRed(shownPicture(document).pixel(200, 150)) != qRed(flatBasePicture(document).pixel(200, 150)))
        return fail("after the flatten the adjust does not start again from neutral");
    std::printf("adjusted and flattened with the panel of the effects tab\n");
    return 0;
}

// Dark enough to be the outline rather than the light picture.
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80;
}

int edgeWithThePanelOfTheEffectsTab()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    EffectsWindow shown;
    QString failure = shown.open(qRgb(230, 230, 230), 2004, "RKEdgesPropertiesHandler");
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    RKImageDocument &document = *shown.document;
    QWidget *panel = shown.panel;
    auto *outlineCell = panel->findChild<QAbstractButton *>(QStringLiteral("Edge_5"));
    if (!outlineCell || outlineCell->icon().isNull())
        return fail("the edge kinds show no previews of the picture");

    // The outline edge, then its shadow off: a black frame on the picture's own border.
    if (!clickCentreOf(display, outlineCell) ||
        !testsupport::spinUntil([&] { return outlineCell->isChecked(); }))
        return fail("the click on the outline edge did not choose it");
    auto *shadow = panel->findChild<QAbstractButton *>(kShadowKey);
    if (!shadow || !testsupport::spinUntil([&] { return shadow->isVisible() && shadow->isChecked(); }) ||
        !clickCheckBox(display, shadow) || !testsupport::spinUntil([&] { return !shadow->isChecked(); }))
        return fail("the shadow box of the outline edge could not be turned off");
    const auto framed = [](const QImage &shownPicture) {
        return shownPicture.size() == QSize(400, 300) && isDark(shownPicture.pixel(0, 150)) &&
               isDark(shownPicture.pixel(200, 0)) && !isDark(shownPicture.pixel(200, 150));
    };
    if (!testsupport::spinUntil([&] { return framed(shownPicture(document)); }))
        return fail("the outline edge does not frame the picture");

    failure =
        flattenWithThePanelsButton(display, shown.window, panel, RKEdgesPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    if (!testsupport::spinUntil([&] { return framed(flatBasePicture(document)); }))
        return fail("the flattened picture has no frame");
    auto *noEdge = panel->findChild<QAbstractButton *>(QStringLiteral("Edge_0"));
    if (!noEdge || !noEdge->isChecked() || document.effectContainer()->count() != 1)
        return fail("after the flatten the edges do not start again with no edge");
    // Another document chosen: the edge kinds show its picture.
    if (!shown.chooseDocument(QStringLiteral("Other.ravik"), qRgb(20, 140, 60)) ||
        !testsupport::spinUntil([&] { return previewColour(*noEdge) == qRgb(20, 140, 60); }))
        return fail("the edge previews are not of the chosen document (%08x)", previewColour(*noEdge));
    std::printf("framed and flattened with the edges panel of the effects tab\n");
    return 0;
}

// The filter effect's panel, as the engine's filter tool holds it.
RKFilterPropertiesHandler *filterPanel()
{
    return dynamic_cast<RKFilterPropertiesHandler *>(RKEngine::sharedEngine()
                                                         ->getEffects()
                                                         .value(QStringLiteral("2001"))
                                                         ->getPropertiesController()
                                                         .get());
}

int filterWithThePanelOfTheEffectsTab()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    EffectsWindow shown;
    QString failure = shown.open(qRgb(60, 90, 120), 2001, "RKFilterPropertiesHandler");
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    RKImageDocument &document = *shown.document;
    QWidget *panel = shown.panel;
    auto *matrix = panel->findChild<RKMatrixPageView *>();
    if (!matrix || !testsupport::spinUntil([&] {
            return !matrix->cell(0, 0)->icon().isNull() && !matrix->cell(1, 0)->icon().isNull();
        }))
        return fail("the filters show no previews of the picture");

    // The inversion: the fourth cell.
    if (!clickCentreOf(display, matrix->cell(1, 0)) ||
        !testsupport::spinUntil([&] { return matrix->cell(1, 0)->isChecked(); }))
        return fail("the click on the inversion's cell did not choose it");
    const auto inverted = [](const QImage &picture) {
        return !picture.isNull() && picture.pixel(200, 150) == qRgb(195, 165, 135);
    };
    if (!testsupport::spinUntil([&] { return inverted(shownPicture(document)); }))
        return fail("the chosen filter does not invert the picture");

    failure = flattenWithThePanelsButton(display, shown.window, panel,
                                         RKFilterPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    if (!testsupport::spinUntil([&] { return inverted(flatBasePicture(document)); }))
        return fail("the flattened picture is not inverted");
    // A fresh filter effect with no filter chosen, over the inverted picture.
    if (!testsupport::spinUntil([&] { return matrix->cell(0, 0)->isChecked(); }) ||
        document.effectContainer()->count() != 1 || !inverted(shownPicture(document)))
        return fail("after the flatten the filters do not start again with none");
    // The pixellation (page 2, third cell) puts its centre's handle on the canvas; a drag moves it.
    // The cell is clicked once the next page shows (a click before then chooses the first page's cell),
    // and again, as a person would, when it did not take the click.
    const auto chosenOnPage2 = [&] {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!clickCentreOf(display, matrix->cell(0, 2)))
                return false;
            if (testsupport::spinUntil([&] { return matrix->cell(0, 2)->isChecked(); }, 10000))
                return true;
        }
        return false;
    };
    if (!clickCentreOf(display, matrix->nextButton()) ||
        !testsupport::spinUntil([&] { return matrix->activePage() == 2; }) || !chosenOnPage2())
        return fail("the click on the pixellation's cell did not choose it (page %d)", matrix->activePage());
    RKFilterPropertiesHandler *filters = filterPanel();
    const auto centre = [&] {
        return filters->propertiesDict()
            .value(QStringLiteral("17"))
            .toMap()
            .value(QStringLiteral("inputCenter"))
            .value<platform::CIVector>()
            .pointValue();
    };
    if (!filters || filters->activeItemId() != 17 || centre() != QPointF(200, 150))
        return fail("the pixellation's centre is not the canvas's centre");
    RKEditorView *canvas = shown.controller.editorView();
    // The pointer is an open hand over the handle and the arrow off it.
    for (const auto &[at, expected] :
         {std::pair{QPointF(200, 150), Qt::OpenHandCursor}, {QPointF(320, 250), Qt::ArrowCursor}}) {
        const Qt::CursorShape shape = expected;
        testsupport::movePointerUntilArrived(display, canvasPointOnScreen(canvas, at));
        if (!testsupport::spinUntil([&] { return canvas->cursor().shape() == shape; }))
            return fail("at %g,%g the pointer is shape %d, not %d", at.x(), at.y(),
                        int(canvas->cursor().shape()), int(shape));
    }
    dragOnScreen(display, canvasPointOnScreen(canvas, {200, 150}), canvasPointOnScreen(canvas, {100, 80}));
    const double slack = 2 + 1.0 / shown.controller.editorViewController()->imageScaleFactor();
    if (!testsupport::spinUntil(
            [&] { return std::abs(centre().x() - 100) <= slack && std::abs(centre().y() - 80) <= slack; }))
        return fail("the drag left the centre at %g,%g", centre().x(), centre().y());
    std::printf("inverted, flattened and placed a centre with the filter panel of the effects tab\n");
    return 0;
}

int filterPreviewsOfTheChosenDocument()
{
    EffectsWindow shown;
    if (const QString failure = shown.open(qRgb(60, 90, 120), 2001, "RKFilterPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    auto *matrix = shown.panel->findChild<RKMatrixPageView *>();
    RKFilterPropertiesHandler *filters = filterPanel();
    if (!matrix || !filters)
        return fail("the filter panel has no matrix");
    // While the previews are being made the panel takes clicks: the inversion is chosen and shown.
    if (!clickCentreOf(display, matrix->cell(1, 0)) ||
        !testsupport::spinUntil([&] { return matrix->cell(1, 0)->isChecked(); }))
        return fail("the click on the inversion's cell did not choose it");
    // The previews fill in; the inversion's shows the picture inverted.
    const auto previewsOf = [&](QRgb inverted) {
        return testsupport::spinUntil([&] {
            return !filters->isMakingPreviews() && !matrix->cell(0, 0)->icon().isNull() &&
                   previewColour(*matrix->cell(1, 0)) == inverted;
        });
    };
    if (!previewsOf(qRgb(195, 165, 135)))
        return fail("the previews do not show the picture (inversion %08x)",
                    previewColour(*matrix->cell(1, 0)));

    // Another document chosen while its previews are still being made, and then a third: the previews are
    // the third's, and nothing of the passes dropped on the way shows up afterwards.
    for (const auto &[name, colour] :
         {std::pair{"Other.ravik", qRgb(10, 20, 30)}, {"Third.ravik", qRgb(250, 200, 150)}})
        if (!shown.chooseDocument(QLatin1String(name), colour))
            return fail("the document %s never reached the editor", name);
    if (!previewsOf(qRgb(5, 55, 105)))
        return fail("the previews are not of the chosen document (inversion %08x)",
                    previewColour(*matrix->cell(1, 0)));
    // Whatever a dropped pass still had running has ended and handed on what it made.
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    if (previewColour(*matrix->cell(1, 0)) != qRgb(5, 55, 105))
        return fail("a dropped pass's preview replaced the chosen document's");
    std::printf("the filter previews follow the chosen document\n");
    return 0;
}

const bool kAdjustRegistered = testsupport::registerChildProcess(QStringLiteral("adjust-main-window"),
                                                                 adjustWithThePanelOfTheEffectsTab);

const bool kFilterRegistered = testsupport::registerChildProcess(QStringLiteral("filter-main-window"),
                                                                 filterWithThePanelOfTheEffectsTab);
const bool kFilterPreviewsRegistered = testsupport::registerChildProcess(
    QStringLiteral("filter-previews-main-window"), filterPreviewsOfTheChosenDocument);
const bool kEdgeRegistered =
    testsupport::registerChildProcess(QStringLiteral("edge-main-window"), edgeWithThePanelOfTheEffectsTab);

} // namespace

TEST(AdjustMainWindow, TheEffectsTabsExposureSliderBrightensThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kAdjustRegistered);
    runChildOnXvfb(QStringLiteral("adjust-main-window"));
}

TEST(EdgesMainWindow, TheEffectsTabsOutlineEdgeFramesThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kEdgeRegistered);
    runChildOnXvfb(QStringLiteral("edge-main-window"));
}

TEST(FilterMainWindow, TheEffectsTabsInversionCellInvertsThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kFilterRegistered);
    runChildOnXvfb(QStringLiteral("filter-main-window"));
}

TEST(FilterMainWindow, TheFilterPreviewsAreMadeWhileThePanelTakesClicksAndFollowTheChosenDocument)
{
    ASSERT_TRUE(kFilterPreviewsRegistered);
    runChildOnXvfb(QStringLiteral("filter-previews-main-window"));
}
