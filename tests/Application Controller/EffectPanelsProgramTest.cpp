// The adjust and edge effects of the real main window on an X server of the test's own: chosen on the
// palette's effects tab, their panels' controls moved through the server, the preview checked on the
// canvas's picture, then flattened with the panel's button after the question.
#include "Application Controller/EffectsTabTestSupport.h"
#include "Engine/RKEffectsContainer.h"
#include "UI/Properties/Panels/RKAdjustPropertiesHandler.h"
#include "support/XvfbServer.h"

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
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(60, 60, 60));
    QString failure = shown.open(picture);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    RKImageDocument &document = *shown.document;
    QWidget *panel = chooseEffectOnThePalette(display, shown.controller.palletteController(), 2002,
                                              "RKAdjustPropertiesHandler", failure);
    if (!panel)
        return fail("%s", qPrintable(failure));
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

const bool kAdjustRegistered = testsupport::registerChildProcess(QStringLiteral("adjust-main-window"),
                                                                 adjustWithThePanelOfTheEffectsTab);

} // namespace

TEST(AdjustMainWindow, TheEffectsTabsExposureSliderBrightensThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kAdjustRegistered);
    runChildOnXvfb(QStringLiteral("adjust-main-window"));
}
