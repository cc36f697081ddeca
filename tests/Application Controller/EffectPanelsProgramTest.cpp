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

#include <QStyleOptionSlider>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {
QImage shownPicture(RKImageDocument &document)
{
    return document.getImageWithType(RKImageDocument::kRenderWithCanvas);
}

// The adjust's flatten button pressed and the question confirmed: the base picture is then the brighter
// one; empty when so, else what went wrong.
QString flattenBrighter(const QString &display, EffectsWindow &shown)
{
    const QString failure = flattenWithThePanelsButton(display, shown.window, shown.panel,
                                                       RKAdjustPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return failure;
    if (!testsupport::spinUntil([&] {
            const QImage flat = flatBasePicture(*shown.document);
            return !flat.isNull() && qRed(flat.pixel(200, 150)) > 140;
        }))
        return QStringLiteral("the flattened picture is not brighter");
    return {};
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

    failure = flattenBrighter(display, shown);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    // A fresh adjust on the flattened picture, its panel back at the neutral places.
    if (exposure->value() != 0 || document.effectContainer()->count() != 1 ||
        qRed(shownPicture(document).pixel(200, 150)) != qRed(flatBasePicture(document).pixel(200, 150)))
        return fail("after the flatten the adjust does not start again from neutral");
    std::printf("adjusted and flattened with the panel of the effects tab\n");
    return 0;
}

constexpr uint32_t kControlKey = 0xffe3, kShiftKey = 0xffe1;

// The screen point of the middle of a slider's handle.
QPoint handleOf(const QSlider &slider)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = option.sliderValue = slider.value();
    return slider.mapToGlobal(
        slider.style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
            .center());
}

// The exposure dragged to its greatest, the change undone and redone with the keys, flattened (which saves
// the document) and the package opened again: it holds the flattened picture.
int adjustUndoneRedoneFlattenedSavedAndReopened()
{
    EffectsWindow shown;
    shown.installMenus();
    if (const QString failure = shown.open(qRgb(60, 60, 60), 2002, "RKAdjustPropertiesHandler");
        !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const QString display = qEnvironmentVariable("DISPLAY");
    RKImageDocument &document = *shown.document;
    QWidget *row = shown.panel->findChild<QWidget *>(RKAdjustPropertiesHandler::kExposureKey);
    auto *exposure = row ? row->findChild<QSlider *>() : nullptr;
    if (!exposure || !testsupport::settledPointOf(
                         exposure, [](const QWidget &shownSlider) { return shownSlider.rect().center(); }))
        return fail("the adjust panel shows no exposure slider");
    const QPoint end = exposure->mapToGlobal(QPoint(exposure->width() + 40, exposure->height() / 2));
    dragOnScreen(display, handleOf(*exposure), end);
    const auto red = [&] { return qRed(shownPicture(document).pixel(200, 150)); };
    if (!testsupport::spinUntil([&] { return exposure->value() == exposure->maximum() && red() > 140; }))
        return fail("the dragged exposure did not brighten the picture (slider %d, red %d)",
                    exposure->value(), red());
    // The keys go to the window while the pointer rests on the canvas.
    testsupport::movePointerUntilArrived(display,
                                         canvasPointOnScreen(shown.controller.editorView(), {380, 280}));
    const struct {
        const char *what;
        std::initializer_list<uint32_t> keys;
        bool brighter;
    } steps[] = {{"Ctrl+Z", {kControlKey, 'z'}, false},
                 {"Ctrl+Shift+Z", {kControlKey, kShiftKey, 'z'}, true}};
    for (const auto &step : steps) {
        if (!testsupport::pressKeys(display, step.keys))
            return fail("%s could not be pressed", step.what);
        // The picture and the panel's slider both follow.
        if (!testsupport::spinUntil([&] {
                return (red() > 140) == step.brighter &&
                       exposure->value() == (step.brighter ? exposure->maximum() : 0);
            }))
            return fail("after %s the picture's red is %d and the slider at %d", step.what, red(),
                        exposure->value());
    }

    if (const QString failure = flattenBrighter(display, shown); !failure.isEmpty())
        return fail("%s", qPrintable(failure));
    // A flatten saves the document: the package opened again holds the flattened picture.
    const QString package = document.documentPath();
    const auto reopened = imagetest::loaded(package);
    if (!reopened->isLoaded())
        return fail("the saved package does not open");
    const QImage read = flatBasePicture(*reopened);
    if (read.isNull() || qRed(read.pixel(200, 150)) != qRed(flatBasePicture(document).pixel(200, 150)) ||
        reopened->effectContainer()->count() != 0)
        return fail("the package opened again does not hold the flattened picture (red %d, %d effects)",
                    read.isNull() ? -1 : qRed(read.pixel(200, 150)),
                    int(reopened->effectContainer()->count()));
    std::printf("dragged, undone, redone, flattened and read back\n");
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
    if (!clickCentreOf(display, matrix->nextButton()) || !clickCentreOf(display, matrix->cell(0, 2)) ||
        !testsupport::spinUntil([&] { return matrix->cell(0, 2)->isChecked(); }))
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
const bool kAdjustRoundTripRegistered = testsupport::registerChildProcess(
    QStringLiteral("adjust-round-trip-main-window"), adjustUndoneRedoneFlattenedSavedAndReopened);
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

TEST(AdjustMainWindow, TheDraggedExposureIsUndoneAndRedoneByKeysThenFlattenedSavedAndReadBack)
{
    ASSERT_TRUE(kAdjustRoundTripRegistered);
    runChildOnXvfb(QStringLiteral("adjust-round-trip-main-window"));
}
