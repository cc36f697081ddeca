// The skew effect of the real main window on an X server of the test's own: chosen on the palette's
// effects tab, its horizontal perspective slider clicked up, the picture tilted, and flattened with the
// panel's button after the question; the panel then starts again at 0 on the flattened picture.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Application Controller/RKMainUIController.h"
#include "Document/ImageDocumentTestSupport.h"
#include "Document/RKImageDocument.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngine.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Editor/RKEditorViewController.h"
#include "UI/PolishedWindow.h"
#include "UI/Properties/Panels/RKSkewPropertiesHandler.h"
#include "support/XvfbServer.h"

#include <QAbstractButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Runs as a child process under a registered name, with the test at the end starting it on an X
// server. It opens the window with the skew chosen, moves the slider by key, and compares the
// alpha of the picture's top right corner before and after flattening. Each step needs the one
// before, so the first failure ends the run with its message; success returns 0.
int skewWithThePanelOfTheEffectsTab()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    EffectsWindow shown;
    QString failure = shown.open(qRgb(40, 120, 200), 2003, "RKSkewPropertiesHandler");
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    RKImageDocument *document = shown.document.get();
    PolishedWindow &window = shown.window;
    QWidget *panel = shown.panel;
    if (document->effectContainer()->count() != 1)
        return fail("choosing the skew put no skew effect on the document");
    // The End key takes the slider straight to its maximum, the largest tilt it offers.
    QSlider *slider = moveSliderByKey(
        display, panel, RKSkewPropertiesHandler::kHorizontalPerspectiveAngleKey, kEndKey,
        [](const QSlider &moved) { return moved.value() == moved.maximum(); }, failure);
    if (!slider)
        return fail("%s", qPrintable(failure));
    // Renders afresh at each call. Row 0 is the top of a QImage, so this reads the top right
    // pixel.
    const auto cornerAlpha = [&] {
        const QImage shown = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
        return qAlpha(shown.pixel(shown.width() - 1, 0));
    };
    // The picture starts as one opaque colour, so alpha 0 here means the tilted picture no longer
    // covers the corner.
    if (cornerAlpha() != 0)
        return fail("the slider at %d did not tilt the picture", slider->value());

    failure = flattenWithThePanelsButton(display, window, panel, RKSkewPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    // Reads the base picture, without the live effect. The -1 keeps a missing picture from passing
    // as a transparent corner, which is 0.
    const auto baseCornerAlpha = [&] {
        const QImage flat = flatBasePicture(*document);
        return flat.isNull() ? -1 : qAlpha(flat.pixel(flat.width() - 1, 0));
    };
    if (!testsupport::spinUntil([&] { return baseCornerAlpha() == 0; }))
        return fail("the flattened picture is not tilted");
    // The count is 1, not 0, because a skew is in place again after the flatten.
    if (slider->value() != 0 || document->effectContainer()->count() != 1)
        return fail("after the flatten the panel does not start again at 0 with a fresh skew");
    std::printf("skewed and flattened with the panel of the effects tab\n");
    return 0;
}

// Initialised before main runs, so the name is registered before a test asks for it.
const bool kSkewRegistered =
    testsupport::registerChildProcess(QStringLiteral("skew-main-window"), skewWithThePanelOfTheEffectsTab);

} // namespace

TEST(SkewMainWindow, TheEffectsTabsSkewPanelTiltsThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kSkewRegistered);
    runChildOnXvfb(QStringLiteral("skew-main-window"));
}
