#include "Engine/DrawableObjects/Arrows/DKArrowStroke.h"
#include "Engine/DrawableObjects/Arrows/DKLineDash.h"
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/Layer/RKBaseLayer.h"
#include "Platform/Foundation/UndoManager.h"
#include "Platform/Foundation/XmlParser.h"

#include "support/Core/AnnotationXml.h"

#include <gtest/gtest.h>

#include <functional>

using platform::BezierPath;
using platform::Color;

namespace {

// What an arrow answers through the common interface; the same question is put to its body.
struct Reading {
    const char *name;
    std::function<QVariant(const RKCommonStyles &)> read;
};

const Reading kReadings[] = {
    {"location", [](const RKCommonStyles &o) { return QVariant(o.location()); }},
    {"size", [](const RKCommonStyles &o) { return QVariant(o.size()); }},
    {"angle", [](const RKCommonStyles &o) { return QVariant(o.angle()); }},
    {"locked", [](const RKCommonStyles &o) { return QVariant(o.isLocked()); }},
    {"shadow", [](const RKCommonStyles &o) { return QVariant(o.shadowCheck()); }},
    {"shadow colour",
     [](const RKCommonStyles &o) { return RKCommonStyles::variantFromColor(o.shadowColor()); }},
    {"shadow opacity", [](const RKCommonStyles &o) { return QVariant(o.shadowOpacity()); }},
    {"shadow blur", [](const RKCommonStyles &o) { return QVariant(o.shadowBlurRadius()); }},
    {"shadow offset", [](const RKCommonStyles &o) { return QVariant(o.shadowOffset()); }},
};

QVariantMap arrowProperties(int type)
{
    return {{kArrowKey, type},
            {kDoubleEndedKey, false},
            {kStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1))},
            {kStrokeWidthKey, 3},
            {kStrokeStyleKey, 0},
            {kShadowKey, false}};
}

std::shared_ptr<RKStraightArrow> curvedArrow(std::shared_ptr<platform::UndoManager> undo)
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    arrow->setCurrentUndoManager(std::move(undo));
    arrow->setProperties(arrowProperties(kCurvedArrowType));
    BezierPath clicked;
    clicked.appendBezierPathWithPoints({{0, 0}, {40, 30}, {80, 0}});
    arrow->setAsCanonicalPath(clicked);
    return arrow;
}

void changeEverything(RKStraightArrow &arrow)
{
    arrow.moveToLocation({100, 120});
    arrow.setSize({60, 20});
    arrow.rotateByAngle(30);
    arrow.setLockState(true);
    arrow.setShadowCheck(true);
    arrow.setShadowColor(Color::colorWithCalibratedRed(0.25, 0.5, 0.75, 1));
    arrow.setShadowOpacity(0.5);
    arrow.setShadowBlurRadius(4);
    arrow.setHorizontalOffset(-3);
    arrow.setVerticalOffset(6);
}

QList<QVariant> readAll(const RKCommonStyles &object)
{
    QList<QVariant> values;
    for (const Reading &r : kReadings)
        values.append(r.read(object));
    return values;
}

void expectArrowAnswersAsBody(const RKStraightArrow &arrow, const QList<QVariant> &expected, const char *when)
{
    for (qsizetype i = 0; i < qsizetype(std::size(kReadings)); ++i) {
        EXPECT_EQ(kReadings[i].read(arrow), expected.at(i)) << kReadings[i].name << " " << when;
        EXPECT_EQ(kReadings[i].read(*arrow.arrowBody()), expected.at(i)) << kReadings[i].name << " " << when;
    }
}

std::shared_ptr<RKStraightArrow> readArrow(const QByteArray &xml)
{
    auto object = RKAnnotationRegistry::createObject(QStringLiteral("RKStraightArrow"), nullptr, nullptr);
    EXPECT_TRUE(testsupport::readAnnotationInto(xml, *object));
    return std::dynamic_pointer_cast<RKStraightArrow>(object);
}

TEST(RKStraightArrowBody, SettingsReachTheBodyAndComeBackThroughUndoAndRedo)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto arrow = curvedArrow(undo);
    const QList<QVariant> before = readAll(*arrow);
    EXPECT_EQ(before.at(0), QVariant(QPointF(40, 15)));
    undo->removeAllActions();

    undo->beginUndoGrouping();
    changeEverything(*arrow);
    undo->endUndoGrouping();
    const QList<QVariant> after = readAll(*arrow);
    EXPECT_EQ(after.at(1), QVariant(QSizeF(60, 20)));
    EXPECT_EQ(after.at(8), QVariant(QSizeF(-3, 6)));
    expectArrowAnswersAsBody(*arrow, after, "after the change");

    undo->undo();
    expectArrowAnswersAsBody(*arrow, before, "after undo");
    undo->redo();
    expectArrowAnswersAsBody(*arrow, after, "after redo");
}

TEST(RKStraightArrowBody, ToolIdZoomAndKnobsAreTheBodys)
{
    auto arrow = curvedArrow(nullptr);
    arrow->setToolId(QStringLiteral("1007"));
    EXPECT_EQ(arrow->toolId(), QStringLiteral("1007"));
    EXPECT_EQ(arrow->arrowBody()->toolId(), QStringLiteral("1007"));

    const QRectF atOne = arrow->knobRect(1);
    EXPECT_EQ(atOne, arrow->arrowBody()->knobRect(1));
    EXPECT_FALSE(atOne.isEmpty());
    arrow->setZoomFactor(2.0);
    EXPECT_DOUBLE_EQ(arrow->arrowBody()->zoomFactor(), 2.0);
    EXPECT_DOUBLE_EQ(arrow->zoomFactor(), 2.0);
    // Knobs keep their size on screen: half as large in the document at twice the zoom.
    EXPECT_EQ(arrow->knobRect(1), arrow->arrowBody()->knobRect(1));
    EXPECT_DOUBLE_EQ(arrow->knobRect(1).width(), atOne.width() / 2);

    // A copy is built from the arrow's properties: the body's geometry and zoom, the arrow's tool id.
    QVariantMap properties;
    arrow->fillBasicProperties(properties);
    EXPECT_EQ(properties.value(kToolId), QStringLiteral("1007"));
    EXPECT_FLOAT_EQ(properties.value(kZoomFactor).toFloat(), 2.0f);
    auto copy = std::dynamic_pointer_cast<RKStraightArrow>(arrow->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->arrowBody()->toolId(), QStringLiteral("1007"));
    EXPECT_DOUBLE_EQ(copy->arrowBody()->zoomFactor(), 2.0);
    EXPECT_EQ(copy->location(), arrow->location());
    EXPECT_EQ(copy->size(), arrow->size());

    // A body made later for the arrow carries its tool id as well.
    arrow->setProperties(arrowProperties(kStraightArrowType));
    EXPECT_EQ(arrow->arrowBody()->toolId(), QStringLiteral("1007"));
}

TEST(RKStraightArrowBody, ObserversOfTheArrowHearTheBodysShadowUndo)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto arrow = curvedArrow(undo);
    QList<QVariant> heard;
    arrow->addObserver(QStringLiteral("shadowBlurRadius"), [&heard](const QVariant &v) { heard.append(v); });
    undo->removeAllActions();
    undo->beginUndoGrouping();
    arrow->setValueForKey(7.0, QStringLiteral("shadowBlurRadius"));
    undo->endUndoGrouping();
    EXPECT_DOUBLE_EQ(arrow->arrowBody()->shadowBlurRadius(), 7.0);
    EXPECT_EQ(arrow->valueForKey(QStringLiteral("shadowBlurRadius")).toDouble(), 7.0);
    undo->undo();
    EXPECT_EQ(heard, (QList<QVariant>{7.0, 0.0}));
}

TEST(RKStraightArrowBody, UndoOfWidthAndStyleRestoresHeadsAndDash)
{
    auto undo = std::make_shared<platform::UndoManager>();
    auto arrow = curvedArrow(undo);
    arrow->setStrokeWidth(4);
    arrow->setStrokeStyle(1);
    const double headLength = arrow->arrowStroke()->arrowHeadLength();
    undo->removeAllActions();

    undo->beginUndoGrouping();
    arrow->setStrokeWidth(8);
    arrow->setStrokeStyle(2);
    undo->endUndoGrouping();
    EXPECT_GT(arrow->arrowStroke()->arrowHeadLength(), headLength);
    undo->undo();
    EXPECT_DOUBLE_EQ(arrow->strokeWidth(), 4.0);
    EXPECT_DOUBLE_EQ(arrow->arrowStroke()->arrowHeadLength(), headLength);
    BezierPath shaft;
    shaft.setLineWidth(4);
    arrow->arrowStroke()->dash()->applyToPath(shaft);
    EXPECT_EQ(shaft.lineDash(), (QList<double>{20, 20}));
}

TEST(RKStraightArrowBody, WrittenAndReadBackUnchanged)
{
    for (int type : {kStraightArrowType, kCurvedArrowType, kPolylineArrowType}) {
        auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
        arrow->setProperties(arrowProperties(type));
        arrow->moveToLocation({5, 6});
        arrow->initialLineCreation();
        arrow->moveToLocation({70, 40});
        arrow->continueLineCreation();
        changeEverything(*arrow);

        const QByteArray xml = testsupport::annotationXml(*arrow);
        auto back = readArrow(xml);
        ASSERT_TRUE(back) << type;
        EXPECT_EQ(readAll(*back), readAll(*arrow)) << type;
        EXPECT_EQ(back->transformedPath().elements(), arrow->transformedPath().elements()) << type;
        EXPECT_EQ(testsupport::annotationXml(*back), xml) << type;
    }
}

TEST(RKStraightArrowBody, NewLayersReachTheBody)
{
    auto arrow = curvedArrow(nullptr);
    ASSERT_TRUE(arrow->arrowBody());
    auto layer = std::make_shared<RKBaseLayer>();
    auto selection = std::make_shared<RKBaseLayer>();
    arrow->setLayer(layer, selection);
    EXPECT_EQ(arrow->arrowBody()->layer(), layer);
    EXPECT_EQ(arrow->arrowBody()->selectionLayer(), selection);
    // Through the base, as the document and the engine reach every annotation.
    std::shared_ptr<RKDrawableObject> object = arrow;
    object->setLayer(nullptr, nullptr);
    EXPECT_EQ(arrow->arrowBody()->layer(), nullptr);
}

} // namespace
