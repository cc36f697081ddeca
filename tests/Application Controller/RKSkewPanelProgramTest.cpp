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

int skewWithThePanelOfTheEffectsTab()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    platform::UserDefaults::standardUserDefaults().setObject(true, kShowFlattenMsg);
    RKEngine *engine = RKEngine::sharedEngine();
    PolishedWindow window;
    RKMainUIController controller(&window);
    window.resize(1200, 800);
    window.show();
    if (!testsupport::spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }))
        return fail("the window was never exposed");
    QImage picture(400, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(40, 120, 200));
    // The document's own package: one filed in a library would be saved there, and fail, with an alert.
    QTemporaryDir folder;
    auto document = imagetest::newDocument(folder.filePath(QStringLiteral("Shot.ravik")), picture);
    engine->setActiveDocument(document);
    if (!testsupport::spinUntil(
            [&] { return controller.editorViewController()->currentDocument() == document; }, 20000))
        return fail("the document never reached the editor");

    QString failure;
    QWidget *panel = chooseEffectOnThePalette(display, controller.palletteController(), 2003,
                                              "RKSkewPropertiesHandler", failure);
    if (!panel)
        return fail("%s", qPrintable(failure));
    const auto click = [&](QPoint at) { return clickWhenThere(display, at); };
    if (document->effectContainer()->count() != 1)
        return fail("choosing the skew put no skew effect on the document");
    QWidget *row = panel->findChild<QWidget *>(RKSkewPropertiesHandler::kHorizontalPerspectiveAngleKey);
    auto *slider = row ? row->findChild<QSlider *>() : nullptr;
    if (!slider)
        return fail("the panel has no horizontal perspective slider");

    // A click on the slider gives it the keyboard; End takes it to its greatest angle.
    const QRect shownPart = slider->visibleRegion().boundingRect();
    if (shownPart.isEmpty() || !click(slider->mapToGlobal(shownPart.center())) ||
        !testsupport::spinUntil([&] { return slider->hasFocus(); }))
        return fail("a click on the slider did not give it the keyboard");
    constexpr uint32_t kEndKey = 0xff57;
    if (!testsupport::pressKeys(display, {kEndKey}) ||
        !testsupport::spinUntil([&] { return slider->value() == slider->maximum(); }))
        return fail("End did not take the slider to its end (it is at %d)", slider->value());
    const auto cornerAlpha = [&] {
        const QImage shown = document->getImageWithType(RKImageDocument::kRenderWithCanvas);
        return qAlpha(shown.pixel(shown.width() - 1, 0));
    };
    if (cornerAlpha() != 0)
        return fail("the slider at %d did not tilt the picture", slider->value());

    failure = flattenWithThePanelsButton(display, window, panel, RKSkewPropertiesHandler::kFlattenButtonKey);
    if (!failure.isEmpty())
        return fail("%s", qPrintable(failure));
    const auto baseCornerAlpha = [&] {
        const QImage flat = flatBasePicture(*document);
        return flat.isNull() ? -1 : qAlpha(flat.pixel(flat.width() - 1, 0));
    };
    if (!testsupport::spinUntil([&] { return baseCornerAlpha() == 0; }))
        return fail("the flattened picture is not tilted");
    if (slider->value() != 0 || document->effectContainer()->count() != 1)
        return fail("after the flatten the panel does not start again at 0 with a fresh skew");
    std::printf("skewed and flattened with the panel of the effects tab\n");
    return 0;
}

const bool kSkewRegistered =
    testsupport::registerChildProcess(QStringLiteral("skew-main-window"), skewWithThePanelOfTheEffectsTab);

} // namespace

TEST(SkewMainWindow, TheEffectsTabsSkewPanelTiltsThePictureAndFlattensItAfterTheQuestion)
{
    ASSERT_TRUE(kSkewRegistered);
    auto server = testsupport::XvfbServer::start();
    ASSERT_TRUE(server);
    const auto outcome = testsupport::runChildProcessOnDisplay(QStringLiteral("skew-main-window"),
                                                               server->displayName(), 180000);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}
