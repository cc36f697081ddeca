/*
 * Runs the spotlight and crop tools on an 80 by 60 checkerboard and judges them by pixels of the
 * result. The fixture makes a document active in the shared engine; a test then chooses a tool by
 * id, drags out an area, changes values through the panel, and renders the canvas or flattens and
 * reads the base image. The order matters: the tool is chosen before the drag that it should
 * receive, and the area exists before it is flattened. One parameterized test puts several crops
 * through the same checks.
 */
#include "Document/RKImageDocument.h"
#include "Engine/DrawableObjects/RKCanvasObject.h"
#include "Engine/DrawableObjects/RKCropCreator.h"
#include "Engine/DrawableObjects/RKHighlightObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"
#include "Engine/DrawableObjects/RKSpotlightBackgroundObject.h"
#include "Engine/DrawableObjects/RKSpotlightCreator.h"
#include "Engine/RKEffectsContainer.h"
#include "Engine/RKEngine.h"
#include "Engine/RKEvent.h"
#include "Engine/RKEventManager.h"
#include "Engine/RKHighlightLayerEngine.h"
#include "Engine/RKTool.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Imaging/CIContext.h"
#include "UI/Properties/Panels/RKCropPropertiesHandler.h"
#include "UI/Properties/Panels/RKFlattenSheet.h"
#include "UI/Properties/Panels/RKSpotlightPropertiesHandler.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

using Type = RKEvent::Type;

constexpr int kWidth = 80;
constexpr int kHeight = 60;

// A one-pixel checkerboard: any blur takes it to grey, and a pixel untouched by a blur is black or white.
QImage checkerboard()
{
    // Neighbours differ in x + y by one and so alternate between black and white, which makes
    // their average about 128. The blur checks further down rest on that number.
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            picture.setPixel(x, y, ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return picture;
}

bool isChecker(QRgb pixel)
{
    // qRgb() sets alpha to 255 and the whole 32-bit value is compared, so a transparent pixel is
    // not taken for a black square.
    return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
}

// The pixel of a rendered picture at document point (x, y), y up.
QRgb at(const QImage &picture, int x, int y)
{
    // QImage counts rows from the top. In a picture 60 high, y = 0 is row 59 and y = 50 is row 9.
    return picture.pixel(x, picture.height() - 1 - y);
}

class SpotlightAndCrop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests call flattenTheImage() with nobody there to answer a message, so it is
        // switched off before any tool runs. TearDown removes the key again, which leaves no
        // setting behind for other tests.
        platform::UserDefaults::standardUserDefaults().setObject(false, kShowFlattenMsg);
        engine = RKEngine::sharedEngine();
        document = std::make_shared<RKImageDocument>();
        document->setDocumentName(QStringLiteral("Tools"));
        // The document gets its picture before it becomes active, and it is active before the
        // palette action runs, so the engine never works on an empty document here.
        document->initializeDocumentMembersWithImage(checkerboard());
        engine->setActiveDocument(document);
        engine->executeAction(QStringLiteral("3007")); // the effects palette
    }
    void TearDown() override
    {
        // The engine is shared and outlives the fixture. The closing action runs while the
        // document is still active; after that the document is detached and the event manager
        // cleaned up, so the next test does not start with this one's state.
        engine->executeAction(QStringLiteral("3008"));
        engine->setActiveDocument(nullptr);
        engine->getEventManager()->cleanup();
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kShowFlattenMsg);
    }

    template <class Creator> Creator *tool(const QString &id) const
    {
        // An unknown id gives an empty entry, and a creator of another class fails the cast; both
        // end as null, which the tests assert on before use. The raw pointer does not keep the
        // creator alive.
        const auto entry = engine->getEffects().value(id);
        return dynamic_cast<Creator *>(entry ? entry->getCreator().get() : nullptr);
    }
    template <class Panel> Panel *panel(const QString &id) const
    {
        const auto entry = engine->getEffects().value(id);
        return dynamic_cast<Panel *>(entry ? entry->getPropertiesController().get() : nullptr);
    }
    void drag(QPointF from, QPointF to)
    {
        // The button goes down at the start, moves over the midpoint to the end and comes up
        // there: (20, 20) to (50, 40) passes (35, 30). Pending events are run last, so that work
        // queued by the gesture is done before a test looks at the result.
        engine->mouseDown(RKEvent(Type::LeftMouseDown, from, 0, 1));
        engine->mouseDragged(RKEvent(Type::LeftMouseDragged, (from + to) / 2));
        engine->mouseDragged(RKEvent(Type::LeftMouseDragged, to));
        engine->mouseUp(RKEvent(Type::LeftMouseUp, to, 0, 1));
        QCoreApplication::processEvents();
    }
    QImage rendered() { return document->getImageWithType(RKImageDocument::kRenderWithCanvas); }
    QImage basePicture() const
    {
        // This reads the document's stored base image, not the canvas with its effects, so it
        // shows what flattening really wrote. Without a base the result is a null image, which
        // fails the size checks.
        const auto base = document->getbaseImage();
        return base ? platform::CIContext().createCGImage(base->image(), base->image().extent()) : QImage();
    }

    RKEngine *engine = nullptr;
    std::shared_ptr<RKImageDocument> document;
};

TEST_F(SpotlightAndCrop, TheSpotlightKeepsItsAreaSharpOverTheBlurredTintAndFlattensThatAppearance)
{
    engine->executeAction(QStringLiteral("2006"));
    auto *spotlight = tool<RKSpotlightCreator>(QStringLiteral("2006"));
    auto *spotlightPanel = panel<RKSpotlightPropertiesHandler>(QStringLiteral("2006"));
    ASSERT_TRUE(spotlight && spotlightPanel && spotlight->layerEngine());
    ASSERT_EQ(spotlight->layerEngine()->getHighlightStyleObjects().size(), 1);
    // The backdrop object is there as soon as the tool is chosen, yet it does not make the panel
    // dirty. It takes a drawn area to do that.
    EXPECT_FALSE(spotlightPanel->isEffectDirty());

    drag({20, 20}, {50, 40});
    ASSERT_EQ(spotlight->layerEngine()->objectContainer().size(), 1);
    EXPECT_TRUE(spotlightPanel->isEffectDirty());
    QImage picture = rendered();
    // (35, 30) is the middle of the dragged area and (70, 50) lies well outside it. The same two
    // points serve for the inverted and the flattened picture, so just the expected values change
    // places.
    EXPECT_TRUE(isChecker(at(picture, 35, 30)));
    // Outside: the box blur takes the board to mid grey, and the half-opaque black tint halves that.
    EXPECT_NEAR(qRed(at(picture, 70, 50)), 64, 12);
    // The tint must darken the picture without making it transparent.
    EXPECT_EQ(qAlpha(at(picture, 70, 50)), 255);

    spotlight->invertSelection(true);
    picture = rendered();
    EXPECT_NEAR(qRed(at(picture, 35, 30)), 64, 12);
    EXPECT_TRUE(isChecker(at(picture, 70, 50)));
    // Turned back before flattening, so the flattened picture is compared with the first
    // appearance and not with the inverted one.
    spotlight->invertSelection(false);

    spotlightPanel->flattenTheImage();
    // An empty container means the effect is no longer drawn on top, so the look checked next can
    // come from the base image alone.
    EXPECT_EQ(document->effectContainer()->count(), 0);
    const QImage flattened = basePicture();
    ASSERT_EQ(flattened.size(), QSize(kWidth, kHeight));
    EXPECT_TRUE(isChecker(at(flattened, 35, 30)));
    EXPECT_NEAR(qRed(at(flattened, 70, 50)), 64, 12);
    // A fresh session over the flattened picture: no area, a new backdrop.
    EXPECT_TRUE(spotlight->layerEngine()->objectContainer().isEmpty());
    EXPECT_FALSE(spotlightPanel->isEffectDirty());
}

TEST_F(SpotlightAndCrop, TheSpotlightPanelDrivesTheBackdropAndItsChangesAreUndone)
{
    engine->executeAction(QStringLiteral("2006"));
    auto *spotlight = tool<RKSpotlightCreator>(QStringLiteral("2006"));
    auto *spotlightPanel = panel<RKSpotlightPropertiesHandler>(QStringLiteral("2006"));
    ASSERT_TRUE(spotlight && spotlightPanel);
    drag({20, 20}, {50, 40});
    auto backdrop = std::dynamic_pointer_cast<RKSpotlightBackgroundObject>(
        spotlight->layerEngine()->getHighlightStyleObjects().value(0));
    ASSERT_TRUE(backdrop);
    // The starting values matter below: the tint has to be on for switching it off to be a change
    // that can be undone.
    EXPECT_EQ(backdrop->propertyValue(), 3.0);
    EXPECT_TRUE(backdrop->backgroundState());

    const auto undo = engine->getActiveUndoManager();
    ASSERT_TRUE(undo);
    // Steps left by the drag are thrown away, so that canUndo() speaks for the tint change alone.
    undo->removeAllActions();
    spotlightPanel->setValueForKeyPath(0.0, QStringLiteral("mSpotlightProperties.BackgroundColorState"));
    EXPECT_FALSE(backdrop->backgroundState());
    // Without the tint the outside is the blurred board alone.
    EXPECT_NEAR(qRed(at(rendered(), 70, 50)), 128, 16);
    // Events are run before the undo manager is asked, here and after the colour below. Otherwise
    // a step that is registered late would be missed, and the check for no step could pass too
    // early.
    QCoreApplication::processEvents();
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_TRUE(backdrop->backgroundState());
    // The pixel is checked along with the state, because undoing must also bring the tint back
    // into the rendering: from about 128 down to about 64.
    EXPECT_NEAR(qRed(at(rendered(), 70, 50)), 64, 12);

    // The colour it already has is no step.
    undo->removeAllActions();
    backdrop->setCanvasColor(backdrop->canvasColor());
    QCoreApplication::processEvents();
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(SpotlightAndCrop, TheBlurShowsWholeTensOfPerCentInBothViews)
{
    engine->executeAction(QStringLiteral("2006"));
    auto *spotlightPanel = panel<RKSpotlightPropertiesHandler>(QStringLiteral("2006"));
    ASSERT_TRUE(spotlightPanel);
    QWidget *views[] = {spotlightPanel->propertiesView(), spotlightPanel->commonPropertiesView()};
    ASSERT_TRUE(views[0] && views[1]);
    // One unit of intensity is ten per cent and a fraction is cut, not rounded: 3.7 shows 30%
    // where rounding would give 40%, and 0.5 shows 0%.
    const std::pair<double, const char *> cases[] = {{3.0, "30%"}, {3.7, "30%"}, {0.5, "0%"}, {10.0, "100%"}};
    for (const auto &[intensity, text] : cases) {
        spotlightPanel->setValueForKeyPath(intensity,
                                           QStringLiteral("mSpotlightProperties.SpotlightBlurIntensity"));
        for (QWidget *view : views) {
            // Both views hold a label of this name, so it is looked up inside the view under test.
            // One write to the panel has to reach the two of them.
            auto *label = view->findChild<QLabel *>(QStringLiteral("SpotlightBlurIntensity.value"));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), QLatin1String(text)) << intensity;
        }
    }
}

TEST_F(SpotlightAndCrop, WithSeveralAreasSelectedTheCommonShadowStartsMixedAndSetsEveryArea)
{
    engine->executeAction(QStringLiteral("2006"));
    auto *spotlight = tool<RKSpotlightCreator>(QStringLiteral("2006"));
    auto *spotlightPanel = panel<RKSpotlightPropertiesHandler>(QStringLiteral("2006"));
    ASSERT_TRUE(spotlight && spotlightPanel);
    drag({5, 5}, {25, 20});
    RKHighlightLayerEngine *areas = spotlight->layerEngine();
    ASSERT_EQ(areas->objectContainer().size(), 1);
    // A second area of the same style, as the area tool makes it.
    auto second = std::make_shared<RKHighlightObject>(nullptr, nullptr);
    // The new area takes the panel's current style, so the two areas differ in nothing but their
    // rectangle until the shadows are set apart below.
    second->setProperties(spotlightPanel->propertiesDict());
    second->initializeShapeWithRect(QRectF(40, 30, 30, 20));
    areas->addObject(second);
    const RKAnnotationList drawn = areas->objectContainer();
    ASSERT_EQ(drawn.size(), 2);
    // One shadow on and one off is what makes the common value mixed; equal values would give a
    // plain checked or unchecked box.
    drawn[0]->setValueForKey(true, QStringLiteral("shadowCheck"));
    drawn[1]->setValueForKey(false, QStringLiteral("shadowCheck"));
    areas->setSelection(drawn[0]);
    areas->addToSelection(drawn[1]);
    ASSERT_EQ(areas->selectedObjects().size(), 2);

    QWidget *common = spotlightPanel->commonPropertiesView();
    ASSERT_TRUE(common);
    // The selection was made directly on the layer engine, so the common view is brought up to
    // date here before its controls are read.
    spotlightPanel->updateCommonPropertyView();
    auto *shadow = common->findChild<QCheckBox *>(RKSpotlightPropertiesHandler::kCommonShadowCheck);
    auto *customise = common->findChild<QWidget *>(RKShadowPropertiesHandler::kShadowCustomiseKey);
    ASSERT_TRUE(shadow && customise);
    EXPECT_EQ(shadow->checkState(), Qt::PartiallyChecked);
    // With a mixed state there is no single shadow to customise, so the button stays disabled
    // until the switch is on for the whole selection.
    EXPECT_FALSE(customise->isEnabled());
    // A change of the backdrop keeps the mixed state.
    spotlightPanel->setValueForKeyPath(5.0, QStringLiteral("mSpotlightProperties.SpotlightBlurIntensity"));
    EXPECT_EQ(shadow->checkState(), Qt::PartiallyChecked);

    // The order follows Qt's cycle for a three-state box: a click takes partially checked to
    // checked, and the next takes checked to unchecked.
    for (const bool on : {true, false}) {
        shadow->click();
        EXPECT_EQ(shadow->checkState(), on ? Qt::Checked : Qt::Unchecked);
        for (const auto &area : drawn)
            EXPECT_EQ(area->valueForKey(QStringLiteral("shadowCheck")).toBool(), on);
        // The panel's own style has to follow together with the two areas.
        EXPECT_EQ(spotlightPanel->propertiesDict().value(kShadowKey).toBool(), on);
        EXPECT_EQ(customise->isEnabled(), on);
    }
}

// Points are given with y up, as at() reads them. kept lies in the cropped picture, and kept +
// shift is the same spot in the picture before the crop.
struct CropCase {
    const char *name;
    int shape;
    QPointF from, to;
    bool inverted;
    QSize size;   // of the picture and the canvas afterwards
    QPoint clear; // a point of the new picture that is transparent, if x is not negative
    QPoint kept;  // a point of the new picture that shows the old one's pixel at kept + shift
    QPoint shift;
};

class CropCases : public SpotlightAndCrop, public ::testing::WithParamInterface<CropCase> {};

TEST_P(CropCases, ApplyingCutsThePictureAndTheCanvasToTheSameWholeSize)
{
    const CropCase &c = GetParam();
    engine->executeAction(QStringLiteral("2005"));
    auto *crop = tool<RKCropCreator>(QStringLiteral("2005"));
    auto *cropPanel = panel<RKCropPropertiesHandler>(QStringLiteral("2005"));
    ASSERT_TRUE(crop && cropPanel);
    // The shape is set before the drag, so that the area is drawn with the shape of the case: 2
    // for the ellipse, 0 for the rectangles.
    cropPanel->setValueForKeyPath(c.shape, QStringLiteral("mCropPropertiesDict.kShapeTypeKey"));
    drag(c.from, c.to);
    // Without an area there would be nothing to apply, and the size checks below would fail for a
    // misleading reason.
    ASSERT_TRUE(cropPanel->isEffectDirty());
    if (c.inverted)
        crop->invertSelection();
    cropPanel->flattenTheImage();

    const QImage picture = basePicture();
    EXPECT_EQ(picture.size(), c.size);
    // The canvas starts at (0, 0) again even when the cut began elsewhere, and its size equals the
    // picture's to the pixel.
    EXPECT_EQ(document->getCanvasRect(), QRectF(QPointF(0, 0), QSizeF(c.size)));
    // A negative x marks a case with no transparent point to look for, as when a rectangle is cut
    // to its bounds.
    if (c.clear.x() >= 0) {
        EXPECT_EQ(qAlpha(at(picture, c.clear.x(), c.clear.y())), 0);
    }
    const QPoint old = c.kept + c.shift;
    // For the ellipse, (20, 15) in the new picture is (30, 25) in the old one. at() turns y with
    // each picture's own height, giving rows 15 and 34. On the checkerboard a slip of one pixel
    // along one axis flips the colour and is noticed.
    EXPECT_EQ(at(picture, c.kept.x(), c.kept.y()), at(checkerboard(), old.x(), old.y()));
    EXPECT_EQ(document->effectContainer()->count(), 0);
    EXPECT_FALSE(cropPanel->isEffectDirty());
}

// The expected sizes come from the drags: 10 to 51 and 10 to 41 give 41 by 31. A drag from (60,
// 40) to (100, 90) is cut at the 80 by 60 canvas, leaving 20 by 20. The inverted case keeps the
// full size, and its clear point (25, 20) is the middle of the hole.
INSTANTIATE_TEST_SUITE_P(
    Areas, CropCases,
    ::testing::Values(
        // The ellipse's corners outside it are clear; its centre is kept.
        CropCase{"Ellipse", 2, {10, 10}, {51, 41}, false, {41, 31}, {1, 1}, {20, 15}, {10, 10}},
        // Only the part inside the canvas counts.
        CropCase{"PastTheCanvas", 0, {60, 40}, {100, 90}, false, {20, 20}, {-1, -1}, {3, 4}, {60, 40}},
        // Inverted, the area is cut out of the whole picture, which stays where it was.
        CropCase{"CutOut", 0, {10, 10}, {40, 30}, true, {kWidth, kHeight}, {25, 20}, {60, 50}, {0, 0}}),
    [](const ::testing::TestParamInfo<CropCase> &info) { return std::string(info.param.name); });

} // namespace
