/*
 * Checks the style dictionary that the properties handler gives for capture areas. The first test
 * compares it with a complete table of keys, types and values; the second changes the shape type
 * and shows that nothing else in the dictionary moves and that a new handler does not inherit the
 * change. Colours are compared as Color values, the rest as variants.
 */
#include "Helper/RKCapturePropertiesHandler.h"
#include "Engine/DrawableObjects/RKCommonStyles.h"
#include "Engine/DrawableObjects/RKShapeObject.h"
#include "Platform/Graphics/Color.h"

#include <gtest/gtest.h>

namespace {

using platform::Color;

// The capture areas' style as the creators read it: a clear inside with a light grey outline.
TEST(RKCapturePropertiesHandlerTest, NewAreasAreClearInsideWithALightGreyOutline)
{
    RKCapturePropertiesHandler handler;
    const QVariantMap style = handler.propertiesDict();
    const struct {
        QString key;
        QVariant value;
    } expected[] = {
        {kShapeTypeKey, 0},
        {kStrokeKey, 1},
        {kStrokeColorKey,
         QVariant::fromValue(Color::colorWithDeviceRed(180 / 255.0, 180 / 255.0, 180 / 255.0, 1.0))},
        {kStyleKey, 1},
        {kFillStyleKey, 2},
        {kSolidColorKey, QVariant::fromValue(Color::clearColor())},
        {kStrokeWidthKey, 2.0f},
        {kOpacityKey, 0.0f},
        {kFillComposite, true},
        {kKnobStrokeColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.51, 0.51, 0.51, 1.0))},
        {kKnobFillColorKey, QVariant::fromValue(Color::colorWithCalibratedRed(0.38, 0.38, 0.38, 1.0))},
    };
    // Together with the contains check for each key, the equal count rules out extra keys.
    EXPECT_EQ(style.size(), qsizetype(std::size(expected)));
    for (const auto &entry : expected) {
        ASSERT_TRUE(style.contains(entry.key)) << entry.key.toStdString();
        // Comparing variants converts between number types, so 2.0f would equal a double 2.0. The
        // type is therefore checked first.
        EXPECT_EQ(style.value(entry.key).typeId(), entry.value.typeId()) << entry.key.toStdString();
        if (entry.value.canConvert<Color>() && entry.value.typeId() == qMetaTypeId<Color>())
            EXPECT_EQ(style.value(entry.key).value<Color>(), entry.value.value<Color>())
                << entry.key.toStdString();
        else
            EXPECT_EQ(style.value(entry.key), entry.value) << entry.key.toStdString();
    }
    EXPECT_TRUE(handler.shadowPropDictionary().isEmpty());
    EXPECT_EQ(handler.propertiesView(), nullptr);
}

TEST(RKCapturePropertiesHandlerTest, TheShapeTypeChangesAloneAndANewHandlerStartsAtZero)
{
    RKCapturePropertiesHandler handler;
    const QVariantMap before = handler.propertiesDict();
    for (const int32_t shape : {2, 3, 5, 8, 0}) {
        handler.setShapeType(shape);
        QVariantMap after = handler.propertiesDict();
        EXPECT_EQ(handler.shapeType(), shape);
        EXPECT_EQ(after.value(kShapeTypeKey).toInt(), shape);
        // Puts the old shape type back into the copy, so the loop below can compare every key
        // without an exception for this one.
        after.insert(kShapeTypeKey, before.value(kShapeTypeKey));
        EXPECT_EQ(after.keys(), before.keys());
        for (const QString &key : before.keys()) {
            if (before.value(key).typeId() != qMetaTypeId<Color>()) {
                EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
            } else {
                EXPECT_EQ(after.value(key).value<Color>(), before.value(key).value<Color>())
                    << key.toStdString();
            }
        }
    }
    // Built while the other handler still exists and has been changed several times, so a shape
    // type shared between handlers would be likely to show here.
    EXPECT_EQ(RKCapturePropertiesHandler().propertiesDict().value(kShapeTypeKey).toInt(), 0);
}

} // namespace
