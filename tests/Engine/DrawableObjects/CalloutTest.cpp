#include "Engine/DrawableObjects/CreatorFixture.h"
#include "Engine/DrawableObjects/FakeCanvas.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCalloutCreator.h"
#include "Engine/DrawableObjects/RKCalloutFactory.h"
#include "Engine/RKSelectionHandler.h"
#include "Engine/RKTextEditor.h"
#include "Engine/RKUndoManager.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Graphics/SvgImage.h"
#include "support/Core/AnnotationXml.h"

#include <QRegularExpression>

#include <cmath>

using platform::Color;

namespace {

std::shared_ptr<RKCallout> made(int type)
{
    auto callout = RKCalloutFactory::sharedInstance().createCallout(type);
    if (callout)
        callout->setProperties({{kCalloutKey, type}, {kFillStyleKey, 2}, {kStyleKey, 1}});
    return callout;
}

bool finite(QPointF point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

class CalloutTest : public CanvasCreatorFixture {
protected:
    std::shared_ptr<RKCalloutCreator> calloutTool(int type)
    {
        return use<RKCalloutCreator>(
            {{kCalloutKey, type},
             {kFillStyleKey, 3},
             {kStyleKey, 1},
             {kSolidColorKey, QVariant::fromValue(Color::colorWithDeviceRed(0, 0.4, 1, 1))},
             {kStrokeKey, 1},
             {kStrokeWidthKey, 2},
             {kFontNameKey, QStringLiteral("DejaVu Sans")},
             {kFontSizeKey, 24},
             {kToolActionId, QStringLiteral("2379")}});
    }
    std::shared_ptr<RKCallout> lastCallout() const { return std::dynamic_pointer_cast<RKCallout>(last()); }
};

} // namespace

TEST(CalloutArt, EveryBubbleKindHasABodyATailAndATipBelowItsCentreAndThePicturesTheirFrames)
{
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        const auto callout = RKCalloutFactory::sharedInstance().createCallout(type);
        ASSERT_TRUE(callout);
        EXPECT_EQ(callout->calloutType(), -1);
        EXPECT_EQ(callout->location(), QPointF(0, 0));
        const QRectF outline = callout->unifiedPath().bounds();
        ASSERT_FALSE(outline.isEmpty());
        EXPECT_EQ(callout->size(), outline.size());
        if (RKCalloutFactory::isPictureType(type)) {
            EXPECT_FALSE(callout->isMutable());
            EXPECT_EQ(callout->objectStyleTags(), 0);
            EXPECT_EQ(outline, QRectF(0, 0, 160, 160));
            continue;
        }
        EXPECT_TRUE(callout->isMutable());
        EXPECT_EQ(callout->objectStyleTags(), 217);
        EXPECT_FALSE(callout->body().isEmpty());
        EXPECT_FALSE(callout->tail().isEmpty());
        // The parts start at the origin, the tip lies below the body's centre, and it is the current tip.
        EXPECT_NEAR(outline.left(), 0.0, 0.5);
        EXPECT_NEAR(outline.top(), 0.0, 0.5);
        EXPECT_LT(callout->tailTip().y(), callout->tailPivot().y());
        EXPECT_EQ(callout->currentTailTip(), callout->tailTip());
        EXPECT_NEAR(callout->tailTransform().map(callout->tailTip()).x(), callout->tailTip().x(), 1e-9);
    }
    EXPECT_FALSE(RKCalloutFactory::sharedInstance().createCallout(8));
    EXPECT_FALSE(RKCalloutFactory::sharedInstance().createCallout(-1));

    // The first type set stays.
    const auto callout = made(3);
    callout->setCalloutType(5);
    EXPECT_EQ(callout->calloutType(), 3);
}

TEST(CalloutTail, TheTipFollowsThePointerAnywhereWhileTheBodyKeepsItsPlace)
{
    const auto callout = made(0);
    callout->updateSize(QSizeF(300, 240));
    callout->moveToLocation(QPointF(400, 300));
    callout->rotateByAngle(20);
    const QRectF body = callout->maxBounds();
    const QPointF pivot = callout->transform().map(callout->tailPivot());
    // Below, to the side, above (the half turn), exactly level with the pivot, and on the pivot itself.
    const QPointF points[] = {
        {300, 80}, {650, 200}, {420, 560}, {pivot.x() + 150, pivot.y()}, {pivot.x() - 90, pivot.y()}, pivot};
    for (const QPointF point : points) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(point.x()).arg(point.y()).toStdString());
        callout->moveControlPointPartCode(RKCallout::kTailKnob, QPointF(), point);
        ASSERT_TRUE(finite(callout->location()));
        ASSERT_TRUE(std::isfinite(callout->size().width()) && std::isfinite(callout->size().height()));
        EXPECT_FALSE(callout->unifiedPath().isEmpty());
        const QRectF now = callout->maxBounds();
        EXPECT_NEAR(now.left(), body.left(), 1e-6);
        EXPECT_NEAR(now.top(), body.top(), 1e-6);
        EXPECT_NEAR(now.width(), body.width(), 1e-6);
        EXPECT_NEAR(now.height(), body.height(), 1e-6);
        const QPointF knob = callout->knobPoint(RKCallout::kTailKnob);
        if (point == pivot) {
            // On the pivot the tail keeps one art unit of length, pointing down as drawn.
            const QPointF tip = callout->currentTailTip() - callout->tailPivot();
            EXPECT_NEAR(std::hypot(tip.x(), tip.y()), 1.0, 1e-9);
            continue;
        }
        EXPECT_NEAR(knob.x(), point.x(), 1e-6);
        EXPECT_NEAR(knob.y(), point.y(), 1e-6);
        // The tail points at the tip: the outline reaches it.
        EXPECT_TRUE(callout->transformedPath().bounds().adjusted(-1, -1, 1, 1).contains(point));
    }
}

TEST(CalloutResize, ACornerScalesTheFontWithinTheTextRangeAndNeverByAZeroWidth)
{
    const struct {
        const char *name;
        QSizeF from;
        QPointF drag;
        int64_t anchor;
        double font;
        double expected;
    } cases[] = {
        {"corner halves", {200, 100}, {-100, 0}, kPartBottomLeft, 24, 12},
        {"edge keeps", {200, 100}, {-100, 0}, kPartLeft, 24, 24},
        {"down to zero width", {200, 100}, {-200, 0}, kPartBottomLeft, 24, 24},
        {"mirrored drag", {200, 100}, {-300, 0}, kPartBottomLeft, 24, 12},
        {"not below the range", {200, 100}, {-190, 0}, kPartBottomLeft, 24, 9},
        {"not above the range", {200, 100}, {2200, 0}, kPartBottomLeft, 200, 288},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto callout = made(1);
        callout->updateSize(c.from);
        callout->moveToLocation(QPointF(300, 300));
        callout->textAttributes()->setFontSize(c.font);
        // The bottom right knob dragged; the anchor is the opposite corner.
        const QPointF knob(400, 250);
        callout->resizeFromPoint(knob, knob + c.drag, QPointF(), c.anchor);
        EXPECT_TRUE(std::isfinite(callout->fontSize()));
        EXPECT_DOUBLE_EQ(callout->fontSize(), c.expected);
        // The width-zero step leaves a size the next step can grow from.
        callout->resizeFromPoint(knob + c.drag, knob + c.drag + QPointF(50, 0), QPointF(), c.anchor);
        EXPECT_TRUE(std::isfinite(callout->fontSize()) && callout->fontSize() >= 9 &&
                    callout->fontSize() <= 288);
    }

    // With the text box open the font stays.
    const auto editing = made(0);
    editing->updateSize(QSizeF(200, 100));
    editing->textAttributes()->setFontSize(24);
    editing->beginTextEditing();
    editing->resizeFromPoint(QPointF(100, -50), QPointF(0, -50), QPointF(), kPartBottomLeft);
    EXPECT_EQ(editing->fontSize(), 24);
}

TEST(CalloutHits, TheTailKnobTheBodyTheTailAndThePictures)
{
    const auto callout = made(0);
    callout->updateSize(QSizeF(200, 160));
    callout->moveToLocation(QPointF(300, 300));
    callout->setStrokeWidth(2);
    const QPointF tip = callout->knobPoint(RKCallout::kTailKnob);
    EXPECT_EQ(callout->hitTest(tip), kHitControlPoint);
    const QPointF bodyCentre = callout->maxBounds().center();
    EXPECT_EQ(callout->hitTest(bodyCentre), kHitText);
    EXPECT_EQ(callout->handlerClassForHitPart(kHitText), QStringLiteral("RKTextEditor"));
    // Halfway down the tail, outside the body.
    const QPointF onTail = (tip + callout->transform().map(QPointF(81, 52))) / 2.0;
    EXPECT_EQ(callout->hitTest(onTail), kHitBody);
    EXPECT_EQ(callout->hitTest(QPointF(600, 600)), kHitNone);

    const auto picture = made(7);
    picture->updateSize(QSizeF(160, 160));
    picture->moveToLocation(QPointF(300, 300));
    EXPECT_NE(picture->hitTest(picture->knobPoint(RKCallout::kTailKnob)), kHitControlPoint);
    EXPECT_NE(picture->knobAtCursorPoint(picture->knobPoint(RKCallout::kTailKnob)), RKCallout::kTailKnob);
    EXPECT_EQ(picture->hitTest(QPointF(300, 300)), kHitBody);
    EXPECT_TRUE(picture->handlerClassForHitPart(kHitText).isEmpty());
}

TEST(CalloutDrawing, TheGlossIsAsTransparentAsTheFillAndPicturesDrawUnmirrored)
{
    // The highlight over the top of the body: a glossy fill is lighter there than a plain one, and with a
    // fill alpha of 0.4 the highlight is drawn at that opacity too.
    const auto painted = [](int fillStyle, double alpha) {
        const auto callout = made(0);
        callout->setFillStyle(fillStyle);
        callout->setFillColor(Color::colorWithDeviceRed(0, 0, 1, alpha));
        callout->updateSize(QSizeF(200, 160));
        callout->moveToLocation(QPointF(100, 80));
        QImage picture(200, 160, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        platform::GraphicsContext context(&picture);
        callout->drawInRect(QRectF(), context);
        // Inside the highlight (art y 30 from the top), picture rows run downwards.
        return picture.pixelColor(100, 30);
    };
    const QColor plain = painted(2, 1.0), glossy = painted(3, 1.0), faint = painted(3, 0.4);
    EXPECT_EQ(plain.red(), 0);
    EXPECT_GT(glossy.red(), 100);
    EXPECT_NEAR(faint.red(), glossy.red() * 0.4, 6);

    // A picture callout dragged right to left is drawn the same way round.
    const auto bang = made(6);
    bang->updateSize(QSizeF(-160, 160));
    bang->moveToLocation(QPointF(80, 80));
    QImage picture(160, 160, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    platform::GraphicsContext context(&picture);
    bang->drawInRect(QRectF(), context);
    // The exclamation mark's dot sits below its bar, in the middle of the picture.
    EXPECT_EQ(picture.pixelColor(80, 100).red(), 0);
    EXPECT_GT(qAlpha(picture.pixel(80, 100)), 200);
}

TEST(CalloutXml, EachKindIsReadBackEqualWithTheAttributesItWrites)
{
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        const auto callout = made(type);
        callout->setProperties(
            {{kCalloutKey, type},
             {kFillStyleKey, 0},
             {kStyleKey, 1},
             {kFirstColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1))},
             {kSecondColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.4, 0.5, 0.6, 0.7))},
             {kColorMixtureRatioKey, 0.25},
             {kStrokeKey, 1},
             {kStrokeWidthKey, 3},
             {kStrokeStyleKey, 1},
             {kShadowKey, true},
             {kFontNameKey, QStringLiteral("DejaVu Sans")},
             {kFontSizeKey, 30}});
        callout->updateSize(QSizeF(-240, 180));
        callout->moveToLocation(QPointF(321.5, 210.25));
        callout->rotateByAngle(15);
        if (callout->isMutable()) {
            callout->moveControlPointPartCode(RKCallout::kTailKnob, QPointF(), QPointF(500, 90));
            callout->setText(QStringLiteral("Hi 😀 é\nthere"));
        }
        const auto read = testsupport::roundTrip(*callout, std::make_shared<RKCallout>(nullptr, nullptr));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->calloutType(), type);
        EXPECT_EQ(read->isMutable(), callout->isMutable());
        EXPECT_EQ(read->text(), callout->text());
        EXPECT_EQ(read->currentTailTip(), callout->currentTailTip());
        EXPECT_EQ(read->location(), callout->location());
        EXPECT_EQ(read->size(), callout->size());
        EXPECT_EQ(read->fillStyle(), 0);
        EXPECT_EQ(read->endColor(), callout->endColor());
        EXPECT_EQ(read->fontSize(), 30);
        EXPECT_EQ(read->unifiedPath().bounds(), callout->unifiedPath().bounds());
        const QByteArray xml = testsupport::annotationXml(*callout);
        EXPECT_EQ(testsupport::annotationXml(*read), xml);

        // The property element carries the callout's own attribute set.
        const QString text = QString::fromUtf8(xml);
        for (const char *name :
             {"kCalloutKey", "kCalloutStyleKey", "kCalloutTailLocationKey", "kToggleForegroundKey",
              "CommonStyle_FillColor", "CommonStyle_StartlColor", "CommonStyle_EndColor",
              "CommonStyle_ColorStop", "CommonStyle_Stroke", "kStrokeColorKey", "CommonStyle_Width",
              "kStrokeStyleKey", "CommonStyle_IsShadowSet", "Shape_Location", "Shape_Size",
              "Shape_RotationAngle", "LockState"})
            EXPECT_TRUE(text.contains(QStringLiteral(" %1=\"").arg(QLatin1String(name)))) << name;
        EXPECT_EQ(text.contains(QStringLiteral("<TextElement")), callout->isMutable());

        // A copy is the same callout.
        const auto copy = std::dynamic_pointer_cast<RKCallout>(callout->copy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(testsupport::annotationXml(*copy), xml);
    }
}

TEST(CalloutXml, TheFirstFormatsFillStylesAreRenumberedAndAnUnknownKindIsKeptAsRead)
{
    const auto callout = made(4);
    callout->setFillStyle(1);
    callout->setStyle(0);
    callout->setStrokeStyle(2);
    const QByteArray old = testsupport::documentXml({callout}, QStringLiteral("1.0"));
    const auto objects = testsupport::readDocument(old);
    ASSERT_EQ(objects.size(), 1);
    const auto read = std::dynamic_pointer_cast<RKCallout>(objects.front());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->fillStyle(), 0);
    EXPECT_EQ(read->style(), 1);
    EXPECT_EQ(read->strokeStyle(), 0);

    // A kind no table has: nothing indexes past the names, the callout shows nothing and keeps its number.
    QByteArray damaged = testsupport::annotationXml(*made(2));
    damaged.replace("kCalloutKey=\"2\"", "kCalloutKey=\"12\"");
    const auto unknown = std::make_shared<RKCallout>(nullptr, nullptr);
    ASSERT_TRUE(testsupport::readAnnotationInto(damaged, *unknown));
    EXPECT_EQ(unknown->calloutType(), 12);
    EXPECT_EQ(unknown->bounds(), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(testsupport::annotationXml(*unknown).contains("kCalloutKey=\"12\""));
}

TEST_F(CalloutTest, ADragDrawsTheFrameSignedSquaredWithShiftAndTooSmallIsDropped)
{
    const struct {
        const char *name;
        QPointF to;
        uint64_t flags;
        QSizeF size;
        QPointF location;
    } cases[] = {
        {"to the left and up", {40, 160}, 0, {-60, 60}, {70, 130}},
        {"with Shift", {40, 190}, kShiftKeyMask, {-60, 60}, {70, 130}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        calloutTool(7);
        const qsizetype before = added();
        drag(QPointF(100, 100), c.to, c.flags);
        ASSERT_EQ(added(), before + 1);
        const auto callout = lastCallout();
        ASSERT_TRUE(callout);
        EXPECT_EQ(callout->size(), c.size);
        EXPECT_EQ(callout->location(), c.location);
        EXPECT_EQ(callout->calloutType(), 7);
        EXPECT_EQ(callout->toolId(), QStringLiteral("2379"));
        // A picture is only added: no text is typed into it.
        EXPECT_NE(engine->getEventManager()->currentEventHandler()->className(),
                  QStringLiteral("RKTextEditor"));
        EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
    }
    calloutTool(0);
    const qsizetype before = added();
    drag(QPointF(100, 100), QPointF(100.5, 400));
    EXPECT_EQ(added(), before);
    EXPECT_TRUE(document->undoManager()->isUndoRegistrationEnabled());
}

TEST_F(CalloutTest, ABubbleIsTypedIntoAtOnceAndEachStepIsUndoneOnItsOwn)
{
    const auto tool = calloutTool(2);
    drag(QPointF(100, 100), QPointF(340, 300));
    ASSERT_EQ(added(), 1);
    const auto callout = lastCallout();
    ASSERT_TRUE(callout);
    const auto editor = engine->getEventManager()->currentEventHandler();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->className(), QStringLiteral("RKTextEditor"));
    EXPECT_EQ(tool->targetObject(), callout);
    EXPECT_EQ(canvas.target, callout.get());
    EXPECT_FALSE(canvas.growsWithText);
    EXPECT_TRUE(callout->isEditing());
    EXPECT_EQ(canvas.frame.size(), callout->textBounds().size());

    canvas.typed = QStringLiteral("Look here");
    click(QPointF(700, 700));
    EXPECT_EQ(callout->text(), QStringLiteral("Look here"));
    EXPECT_FALSE(callout->isEditing());
    EXPECT_FALSE(tool->targetObject());
    EXPECT_EQ(engine->getEventManager()->currentEventHandler(), tool);
    auto undo = document->undoManager();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    undo->undo();
    EXPECT_TRUE(callout->text().isEmpty());
    EXPECT_EQ(added(), 1);
    undo->undo();
    EXPECT_EQ(added(), 0);

    // A double click on the body of a placed callout edits its text again.
    undo->redo();
    undo->redo();
    engine->getEventManager()->cleanup();
    engine->getEventManager()->pushEventHandler(std::make_shared<RKSelectionHandler>(engine));
    const QPointF body = callout->maxBounds().center();
    click(body);
    click(body, 2);
    EXPECT_EQ(canvas.target, callout.get());
    EXPECT_EQ(canvas.typed, QStringLiteral("Look here"));
    canvas.typed = QStringLiteral("Again");
    click(QPointF(700, 700));
    EXPECT_EQ(callout->text(), QStringLiteral("Again"));
}

TEST(CalloutDrawing, TheKeptPictureLooksAsTheDirectDrawingAndFollowsEveryChange)
{
    const auto callout = made(5);
    callout->setProperties(
        {{kCalloutKey, 5},
         {kFillStyleKey, 3},
         {kStyleKey, 1},
         {kSolidColorKey, QVariant::fromValue(Color::colorWithDeviceRed(0.9, 0.3, 0.1, 1))},
         {kStrokeKey, 1},
         {kStrokeWidthKey, 3},
         {kShadowKey, true},
         {kFontNameKey, QStringLiteral("DejaVu Sans")},
         {kFontSizeKey, 18}});
    callout->setShadowProperties({{kShadowBlurkey, 3.0},
                                  {kShadowHorizontalOffsetKey, 3.0},
                                  {kShadowVerticalOffsetKey, -3.0},
                                  {kShadowOpacityKey, 0.6}});
    callout->setText(QStringLiteral("Sharp"));
    callout->updateSize(QSizeF(180, 140));
    callout->moveToLocation(QPointF(130.3, 110.6));
    // At 150 % and scrolled by a part of a pixel; a context with a shadow of its own draws the callout
    // directly.
    const auto draw = [&](bool direct, QPointF scroll) {
        QImage picture(400, 330, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        platform::GraphicsContext context(&picture);
        context.translate(scroll.x(), scroll.y());
        context.scale(1.5, 1.5);
        if (direct)
            context.setShadow(platform::Shadow(QSizeF(), 0, Color::clearColor()));
        callout->drawInRect(QRectF(), context);
        return picture;
    };
    const auto largestDifference = [](const QImage &a, const QImage &b) {
        int largest = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            }
        return largest;
    };
    for (const QPointF scroll : {QPointF(0.25, 0.5), QPointF(7.25, -3.5), QPointF(7.75, -3.5)}) {
        SCOPED_TRACE(QStringLiteral("%1, %2").arg(scroll.x()).arg(scroll.y()).toStdString());
        EXPECT_LE(largestDifference(draw(false, scroll), draw(true, scroll)), 2);
    }
    // Each kind of change shows at the next drawing.
    const std::function<void()> changes[] = {
        [&] { callout->setFillColor(Color::colorWithDeviceRed(0.1, 0.8, 0.2, 1)); },
        [&] { callout->setText(QStringLiteral("Edge")); },
        [&] { callout->moveControlPointPartCode(RKCallout::kTailKnob, QPointF(), QPointF(250, 40)); },
        [&] { callout->textAttributes()->setFontSize(30); },
        [&] { callout->setZoomFactor(2.0); },
    };
    for (const auto &change : changes) {
        const QImage before = draw(false, {0.25, 0.5});
        change();
        const QImage after = draw(false, {0.25, 0.5});
        EXPECT_GT(largestDifference(before, after), 40);
        EXPECT_LE(largestDifference(after, draw(true, {0.25, 0.5})), 2);
    }
}

TEST_F(CalloutTest, EveryKindDrawnWithTheToolComesBackFromTheDocumentEqual)
{
    for (int type = 0; type < 8; ++type) {
        SCOPED_TRACE(type);
        calloutTool(type);
        const qsizetype before = added();
        drag(QPointF(60 + 20 * type, 300), QPointF(260 + 20 * type, 140));
        ASSERT_EQ(added(), before + 1);
        const auto callout = lastCallout();
        ASSERT_TRUE(callout);
        if (callout->isMutable()) {
            ASSERT_EQ(canvas.target, callout.get());
            canvas.typed = QStringLiteral("Kind %1").arg(type);
            click(QPointF(700, 700));
        }
        EXPECT_EQ(callout->text(), callout->isMutable() ? QStringLiteral("Kind %1").arg(type) : QString());
        EXPECT_EQ(callout->calloutType(), type);
        EXPECT_EQ(callout->size(), QSizeF(200, -160));
    }
    QList<std::shared_ptr<RKDrawableObject>> drawn;
    for (const auto &object : document->annotationContainer()->annotations())
        if (std::dynamic_pointer_cast<RKCallout>(object))
            drawn.append(object);
    const QByteArray xml = testsupport::documentXml(drawn);
    const auto objects = testsupport::readDocument(xml);
    ASSERT_EQ(objects.size(), 8);
    for (int type = 0; type < 8; ++type) {
        const auto read = std::dynamic_pointer_cast<RKCallout>(objects.at(type));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->calloutType(), type);
    }
    EXPECT_EQ(testsupport::documentXml(objects), xml);
}
