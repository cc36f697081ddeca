/*
 * Checks, kind by kind, that a panel field and the annotation property it styles find each other
 * through a shared style key. A table gives for each kind a panel factory, an annotation factory
 * and the expected pairs of key and property path, put together from shared lists for shadow,
 * stroke, fill and text. For each row the test reads the bindable paths of both sides, looks up
 * the field by its key, and asks the panel and then the annotation for the partner. A last count
 * catches properties that the table does not name.
 */
#include "Engine/DrawableObjects/Arrows/RKStraightArrow.h"
#include "Engine/DrawableObjects/RKBlur.h"
#include "Engine/DrawableObjects/RKBrushObject.h"
#include "Engine/DrawableObjects/RKCallout.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKLineObject.h"
#include "Engine/DrawableObjects/RKPaintObject.h"
#include "Engine/DrawableObjects/RKShapeKinds.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Engine/DrawableObjects/RKStampObject.h"
#include "Engine/DrawableObjects/RKStraightLine.h"
#include "Engine/DrawableObjects/RKTextAttributes.h"
#include "Engine/DrawableObjects/RKTextObject.h"
#include "Platform/Foundation/UserDefaults.h"
#include "UI/Properties/Panels/RKArrowPropertiesHandler.h"
#include "UI/Properties/Panels/RKBlurPropertiesHandler.h"
#include "UI/Properties/Panels/RKBrushPropertiesHandler.h"
#include "UI/Properties/Panels/RKCalloutPropertiesHandler.h"
#include "UI/Properties/Panels/RKLinePropertiesHandler.h"
#include "UI/Properties/Panels/RKPaintPropertiesHandler.h"
#include "UI/Properties/Panels/RKShapePropertiesHandler.h"
#include "UI/Properties/Panels/RKStampPropertiesHandler.h"
#include "UI/Properties/Panels/RKTextUIPropertiesHandler.h"
#include "UI/Properties/RKPropertiesManager.h"

#include <QLabel>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Pairs = QList<std::pair<QString, QString>>;

// What each panel field binds to, by the field's key: the annotation's property path.
const Pairs kShadow{{kShadowColorKey, QStringLiteral("shadowColor")},
                    {kShadowHorizontalOffsetKey, QStringLiteral("horizontalOffset")},
                    {kShadowVerticalOffsetKey, QStringLiteral("verticalOffset")},
                    {kShadowOpacityKey, QStringLiteral("shadowOpacity")},
                    {kShadowBlurkey, QStringLiteral("shadowBlurRadius")}};
// shadowCheck stands here and not in kShadow, so a row that adds kShadow without kStroke has to
// name it itself: the brush row does, while the text box row expects no such path.
const Pairs kStroke{{kStrokeWidthKey, QStringLiteral("strokeWidth")},
                    {kStrokeColorKey, QStringLiteral("strokeColor")},
                    {kStrokeStyleKey, QStringLiteral("strokeStyle")},
                    {kShadowKey, QStringLiteral("shadowCheck")}};
// strokeCheck is listed with the fill, while the stroke's width, colour and style are in kStroke.
// The line and arrow rows take kStroke without this list and so expect no strokeCheck.
const Pairs kFill{
    {kStyleKey, QStringLiteral("style")},          {kFillStyleKey, QStringLiteral("fillStyle")},
    {kSolidColorKey, QStringLiteral("fillColor")}, {kFirstColorKey, QStringLiteral("startColor")},
    {kSecondColorKey, QStringLiteral("endColor")}, {kColorMixtureRatioKey, QStringLiteral("colorStopValue")},
    {kStrokeKey, QStringLiteral("strokeCheck")}};

// Returns the 14 text pairs: nine attributes directly under mTextAttributes and five shadow values
// one level deeper.
Pairs textPairs()
{
    const QString text = QStringLiteral("mTextAttributes.");
    Pairs pairs{{kFontNameKey, text + QStringLiteral("fontName")},
                {kTextStyleKey, text + QStringLiteral("textStyle")},
                {kTextColorKey, text + QStringLiteral("textColor")},
                {kFontSizeKey, text + QStringLiteral("fontSize")},
                {kFontWeight, text + QStringLiteral("fontWeight")},
                {kFontAlignmentKey, text + QStringLiteral("alignment")},
                {kTextStrikeColorKey, text + QStringLiteral("mStrikeColor")},
                {kTextStrokeColorKey, text + QStringLiteral("mStrokeColor")},
                {kTextUnderLineColorKey, text + QStringLiteral("mUnderLineColor")}};
    // Each of these five keys is also the last part of its own path, so key and path are built
    // from one value, with "mTextAttributes.mShadowProperties." in front for the path.
    for (const QString &key : {kTextShadowColorKey, kTextShadowHorizontalOffsetKey,
                               kTextShadowVerticalOffsetKey, kTextShadowOpacityKey, kTextShadowBlurkey})
        pairs.append({key, text + QStringLiteral("mShadowProperties.") + key});
    return pairs;
}

std::shared_ptr<RKStraightArrow> drawnArrow()
{
    auto arrow = RKStraightArrow::initStraightArrowWithLayer(nullptr, nullptr);
    // The arrow gets its type, a width of 2.0 and a stroke style before the test sees it; the
    // other kinds are used as their constructors or factories leave them.
    arrow->setProperties({{kArrowKey, kStraightArrowType}, {kStrokeWidthKey, 2.0}, {kStrokeStyleKey, 0}});
    return arrow;
}

class PanelBindingKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
    void TearDown() override
    {
        platform::UserDefaults::standardUserDefaults().removeObjectForKey(kDefaultPropertiesName);
    }
};

QStringList listFor(const RKBindable &side, const RKBindable &counterpart)
{
    // The list made for this counterpart wins; the general one stands in when there is none. A
    // list that is given but empty is kept, since value_or replaces a missing value only.
    return side.bindableKeyPathsForObject(&counterpart).value_or(side.bindableKeyPaths());
}

// Every path of a kind and of its tool's panel names its style key, and the keys pair each field with
// the property it styles, in both directions, whatever the order of the lists.
TEST_F(PanelBindingKeys, EachFieldBindsToItsPropertyByKey)
{
    const struct {
        const char *kind;
        // Factories instead of finished objects give each row a fresh panel and annotation, built
        // when its turn comes and destroyed before the next row.
        std::function<std::unique_ptr<RKPanel>()> panel;
        std::function<std::shared_ptr<RKDrawableObject>()> object;
        Pairs pairs;
    } cases[] = {
        {"shape", [] { return std::make_unique<RKShapePropertiesHandler>(); },
         [] { return RKShapeKinds::shapeOfType(kShapeRectangle, nullptr, nullptr); },
         kShadow + Pairs{{kShapeTypeKey, QStringLiteral("shapeType")}} + kFill + kStroke + textPairs()},
        {"polygon", [] { return std::make_unique<RKShapePropertiesHandler>(); },
         [] { return RKShapeKinds::shapeOfType(kShapePolygon, nullptr, nullptr); },
         kShadow + Pairs{{kShapeTypeKey, QStringLiteral("shapeType")}} + kFill + kStroke + textPairs()},
        {"line", [] { return std::make_unique<RKLinePropertiesHandler>(); },
         [] { return RKStraightLine::initLineInLayer(nullptr, nullptr); },
         kShadow + Pairs{{kLineTypeKey, QStringLiteral("lineType")}} + kStroke},
        {"arrow", [] { return std::make_unique<RKArrowPropertiesHandler>(); }, [] { return drawnArrow(); },
         kShadow +
             Pairs{{kArrowKey, QStringLiteral("arrowType")},
                   {kDoubleEndedKey, QStringLiteral("doubleEndArrowCheck")}} +
             kStroke},
        {"callout", [] { return std::make_unique<RKCalloutPropertiesHandler>(); },
         [] { return std::make_shared<RKCallout>(nullptr, nullptr); },
         kShadow + Pairs{{kCalloutKey, QStringLiteral("calloutType")}} + kFill + kStroke + textPairs()},
        {"brush", [] { return std::make_unique<RKBrushPropertiesHandler>(); },
         [] { return std::make_shared<RKBrushObject>(nullptr, nullptr); },
         kShadow + Pairs{{kStrokeWidthKey, QStringLiteral("strokeWidth")},
                         {kSolidColorKey, QStringLiteral("fillColor")},
                         {kShadowKey, QStringLiteral("shadowCheck")}}},
        {"blur", [] { return std::make_unique<RKBlurPropertiesHandler>(); },
         [] { return std::make_shared<RKBlur>(nullptr, nullptr); },
         Pairs{{kBlurTypeKey, QStringLiteral("blurType")},
               {kBlurIntensityKey, QStringLiteral("blurIntensity")}}},
        {"stamp", [] { return std::make_unique<RKStampPropertiesHandler>(); },
         [] { return std::make_shared<RKStampObject>(nullptr, nullptr); },
         Pairs{{kStampTypeKey, QStringLiteral("stampType")}, {kSolidColorKey, QStringLiteral("fillColor")}}},
        {"paint", [] { return std::make_unique<RKPaintPropertiesHandler>(); },
         [] { return std::make_shared<RKPaintObject>(nullptr, nullptr); },
         Pairs{{kPaintToleranceKey, QStringLiteral("tolerance")}}},
        {"text box", [] { return std::make_unique<RKTextUIPropertiesHandler>(); },
         [] { return std::make_shared<RKTextObject>(nullptr, nullptr); },
         kShadow +
             Pairs{{kTextDisplayTypeKey, QStringLiteral("mTextAttributes.textType")},
                   {kFontXRadiusKey, QStringLiteral("mTextAttributes.textXRadius")},
                   {kFontYRadiusKey, QStringLiteral("mTextAttributes.textYRadius")}} +
             textPairs()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        const std::unique_ptr<RKPanel> panel = c.panel();
        panel->propertiesView();
        const std::shared_ptr<RKDrawableObject> object = c.object();
        const QStringList fields = listFor(*panel, *object);
        const QStringList properties = listFor(*object, *panel);
        // Both loops cover the whole list, including any field that no pair of the table names.
        for (const QString &path : fields)
            EXPECT_FALSE(panel->bindingKeyForKeyPath(path).isEmpty()) << path.toStdString();
        for (const QString &path : properties)
            EXPECT_FALSE(object->bindingKeyForKeyPath(path).isEmpty()) << path.toStdString();
        for (const auto &pair : c.pairs) {
            const QString &key = pair.first;
            const QString &property = pair.second;
            SCOPED_TRACE(key.toStdString());
            // The field is looked up by key and not by position, so the order of a list may change
            // without breaking the test.
            const auto field = std::find_if(fields.cbegin(), fields.cend(), [&](const QString &path) {
                return panel->bindingKeyForKeyPath(path) == key;
            });
            // Has to stop the test here, as the lines below dereference the iterator.
            ASSERT_NE(field, fields.cend());
            EXPECT_EQ(panel->pairedKeyPath(object.get(), *field), property);
            // The way back is checked on its own: the panel could find the property while the
            // annotation leads to a different field.
            EXPECT_EQ(object->pairedKeyPath(panel.get(), property), *field);
        }
        // The loop above starts from the table, so a property missing from the table would go
        // unnoticed there; the count makes the test fail. The paint row, for example, allows a
        // single path, tolerance.
        EXPECT_EQ(properties.size(), c.pairs.size()) << "every property of the kind pairs with a field";
    }
}

} // namespace
