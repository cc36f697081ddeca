#include "Engine/DrawableObjects/RKAnnotationRegistry.h"
#include "Engine/DrawableObjects/RKDrawableObject.h"
#include "Engine/DrawableObjects/RKImageObject.h"

#include <gtest/gtest.h>

#include <QSet>

#include <functional>

// What shared code asks of an annotation comes from its kind's descriptor: every registered kind, walked
// through each capability, answers what it says of itself, and a kind that says nothing answers the
// neutral value.
namespace {

struct CapabilityRow {
    const char *name;
    std::function<bool(const RKKindCapabilities &)> differsFromNeutral;
    // The kinds that say otherwise than the neutral value.
    QSet<QString> kinds;
};

const QList<CapabilityRow> &rows()
{
    static const RKKindCapabilities neutral;
    static const QList<CapabilityRow> table{
        {"is the canvas", [](const RKKindCapabilities &c) { return c.isCanvas; }, {"RKCanvasObject"}},
        {"is a picture", [](const RKKindCapabilities &c) { return c.isPicture; }, {"RKImageObject"}},
        {"resizes in its frame",
         [](const RKKindCapabilities &c) { return c.resizesInItsFrame; },
         {"RKShapeObject", "RKShapeText", "RKReshapableShape", "RKCanvasObject", "RKImageObject", "RKCallout",
          "RKStampObject", "RKBlur"}},
        {"not told when a resize begins",
         [](const RKKindCapabilities &c) { return !c.toldWhenResizeBegins; },
         {"RKTextObject"}},
        {"takes no colour change",
         [](const RKKindCapabilities &c) { return !c.takesColourChange; },
         {"RKBlur", "RKTextObject"}},
        {"takes no font change", [](const RKKindCapabilities &c) { return !c.takesFontChange; }, {"RKBlur"}},
        {"does not flip",
         [](const RKKindCapabilities &c) { return !c.flips; },
         {"RKBrushObject", "RKTextObject"}},
        {"draws its own selection",
         [](const RKKindCapabilities &c) { return c.drawsItsOwnSelection; },
         {"RKBrushObject"}},
        {"keeps its stroke colour elsewhere",
         [](const RKKindCapabilities &c) { return c.strokeColourProperty != neutral.strokeColourProperty; },
         {"RKBrushObject"}},
        {"stroke may be switched off",
         [](const RKKindCapabilities &c) { return c.strokeMayBeSwitchedOff; },
         {"RKShapeObject", "RKCallout"}},
        {"starts with fill colours of its own",
         [](const RKKindCapabilities &c) {
             return c.startFillColour.has_value() || c.startGradientColour.has_value();
         },
         {"RKCallout"}},
    };
    return table;
}

TEST(KindCapabilities, EveryRegisteredKindAnswersItsOwnThroughEachCapability)
{
    const QStringList names = RKAnnotationRegistry::registeredClassNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        const auto object = RKAnnotationRegistry::createObject(name, nullptr, nullptr);
        ASSERT_TRUE(object) << name.toStdString();
        const RKKindCapabilities &asked = RKAnnotationRegistry::capabilitiesOf(*object);
        EXPECT_EQ(&asked, &RKAnnotationRegistry::kindNamed(name)->capabilities) << name.toStdString();
        for (const CapabilityRow &row : rows())
            EXPECT_EQ(row.differsFromNeutral(asked), row.kinds.contains(name))
                << name.toStdString() << ": " << row.name;
    }
}

TEST(KindCapabilities, EveryKindARowNamesIsRegistered)
{
    for (const CapabilityRow &row : rows())
        for (const QString &name : row.kinds)
            EXPECT_TRUE(RKAnnotationRegistry::isRegisteredClass(name))
                << row.name << ": " << name.toStdString();
}

// A class no registration names (the helper's capture shapes are such) answers as the kind it is a kind of.
class ScreenshotObject : public RKImageObject {
public:
    using RKImageObject::RKImageObject;
    QString className() const override { return QStringLiteral("ScreenshotObject"); }
    bool isKindOfClass(const QString &name) const override
    {
        return name == className() || RKImageObject::isKindOfClass(name);
    }
};

class LooseObject : public RKDrawableObject {
public:
    LooseObject() : RKDrawableObject(nullptr, nullptr) {}
    QString className() const override { return QStringLiteral("LooseObject"); }
    bool isKindOfClass(const QString &name) const override { return name == className(); }
};

TEST(KindCapabilities, AnUnregisteredClassAnswersAsItsRegisteredKindOrNeutrally)
{
    const ScreenshotObject screenshot(nullptr, nullptr);
    EXPECT_TRUE(RKAnnotationRegistry::capabilitiesOf(screenshot).isPicture);
    EXPECT_TRUE(RKAnnotationRegistry::capabilitiesOf(screenshot).resizesInItsFrame);
    const LooseObject loose;
    const RKKindCapabilities &neutral = RKAnnotationRegistry::capabilitiesOf(loose);
    for (const CapabilityRow &row : rows())
        EXPECT_FALSE(row.differsFromNeutral(neutral)) << row.name;
}

} // namespace
