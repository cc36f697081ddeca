#include "Platform/Foundation/KeyValueObject.h"

#include <QtMath>
#include <gtest/gtest.h>
#include <memory>

using platform::KeyValueObject;

namespace {

// A model object with two plain properties and a dictionary property, plus a child object.
class Item : public KeyValueObject {
public:
    double width = 0;
    QString name;
    QVariantMap properties;
    std::unique_ptr<Item> child;
    bool roundsWidth = false; // a setter that changes what it is given
    int widthSets = 0;

    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("width"))
            return width;
        if (key == QLatin1String("name"))
            return name;
        if (key == QLatin1String("properties"))
            return properties;
        return KeyValueObject::valueForKey(key);
    }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key == QLatin1String("width")) {
            ++widthSets;
            width = roundsWidth ? qRound(value.toDouble() + 0.3) : value.toDouble();
        } else if (key == QLatin1String("name")) {
            name = value.toString();
        } else if (key == QLatin1String("properties")) {
            properties = value.toMap();
        } else {
            return KeyValueObject::setValueForKey(value, key);
        }
        didChangeValueForKey(key);
    }
    KeyValueObject *objectForKey(const QString &key) const override
    {
        return key == QLatin1String("child") ? child.get() : nullptr;
    }
    void replaceChild(std::unique_ptr<Item> item)
    {
        child = std::move(item);
        didChangeValueForKey(QStringLiteral("child"));
    }
};

TEST(KeyValueBindingTest, KeyPathsReachIntoDictionariesAndChildren)
{
    Item item;
    item.setValueForKeyPath(QStringLiteral("red"), QStringLiteral("properties.kStrokeColorKey"));
    item.setValueForKeyPath(3, QStringLiteral("properties.nested.kWidth"));
    EXPECT_EQ(item.properties.value(QStringLiteral("kStrokeColorKey")).toString(), QStringLiteral("red"));
    EXPECT_EQ(item.valueForKeyPath(QStringLiteral("properties.nested.kWidth")).toInt(), 3);
    EXPECT_FALSE(item.valueForKeyPath(QStringLiteral("properties.missing")).isValid());
    EXPECT_FALSE(item.valueForKeyPath(QStringLiteral("width.deeper")).isValid());

    item.child = std::make_unique<Item>();
    item.setValueForKeyPath(7.5, QStringLiteral("child.width"));
    EXPECT_EQ(item.child->width, 7.5);
    EXPECT_EQ(item.valueForKeyPath(QStringLiteral("child.width")).toDouble(), 7.5);
}

TEST(KeyValueBindingTest, ObserversHearOnlyRealChangesOfTheirEntry)
{
    Item item;
    int strokeCalls = 0, fillCalls = 0;
    item.addObserver(QStringLiteral("properties.kStrokeColorKey"), [&](const QVariant &) { ++strokeCalls; });
    item.addObserver(QStringLiteral("properties.kFillColorKey"), [&](const QVariant &) { ++fillCalls; });
    item.setValueForKeyPath(QStringLiteral("red"), QStringLiteral("properties.kStrokeColorKey"));
    item.setValueForKeyPath(QStringLiteral("red"), QStringLiteral("properties.kStrokeColorKey"));
    EXPECT_EQ(strokeCalls, 1);
    EXPECT_EQ(fillCalls, 0);
}

TEST(KeyValueBindingTest, BindCopiesAtOnceAndFollowsChanges)
{
    Item source, target;
    source.width = 12;
    target.bind(QStringLiteral("width"), &source, QStringLiteral("width"));
    EXPECT_EQ(target.width, 12);
    source.setValueForKey(20.0, QStringLiteral("width"));
    EXPECT_EQ(target.width, 20);
    // One-way: the source does not follow the target.
    target.setValueForKey(5.0, QStringLiteral("width"));
    EXPECT_EQ(source.width, 20);
}

TEST(KeyValueBindingTest, TwoWayBindingCarriesChangesEitherWay)
{
    Item panel, object;
    object.width = 4;
    // The order used when a selected object meets its panel: the panel's entry takes the object's
    // value, then the object follows the panel.
    panel.bind(QStringLiteral("properties.kStrokeWidthKey"), &object, QStringLiteral("width"));
    object.bind(QStringLiteral("width"), &panel, QStringLiteral("properties.kStrokeWidthKey"));
    EXPECT_EQ(panel.properties.value(QStringLiteral("kStrokeWidthKey")).toDouble(), 4);

    panel.setValueForKeyPath(9.0, QStringLiteral("properties.kStrokeWidthKey"));
    EXPECT_EQ(object.width, 9);
    object.setValueForKey(2.0, QStringLiteral("width"));
    EXPECT_EQ(panel.properties.value(QStringLiteral("kStrokeWidthKey")).toDouble(), 2);

    object.unbind(QStringLiteral("width"));
    panel.setValueForKeyPath(30.0, QStringLiteral("properties.kStrokeWidthKey"));
    EXPECT_EQ(object.width, 2);
    object.setValueForKey(1.0, QStringLiteral("width"));
    EXPECT_EQ(panel.properties.value(QStringLiteral("kStrokeWidthKey")).toDouble(), 1);
    panel.unbind(QStringLiteral("properties.kStrokeWidthKey"));
    object.setValueForKey(8.0, QStringLiteral("width"));
    EXPECT_EQ(panel.properties.value(QStringLiteral("kStrokeWidthKey")).toDouble(), 1);
    EXPECT_FALSE(panel.isBound(QStringLiteral("properties.kStrokeWidthKey")));
}

TEST(KeyValueBindingTest, MutualBindingWithDisagreeingSettersEnds)
{
    Item a, b;
    a.roundsWidth = true;
    b.bind(QStringLiteral("width"), &a, QStringLiteral("width"));
    a.bind(QStringLiteral("width"), &b, QStringLiteral("width"));
    a.widthSets = b.widthSets = 0;
    b.setValueForKey(2.5, QStringLiteral("width"));
    EXPECT_LT(a.widthSets + b.widthSets, 10);
    EXPECT_EQ(a.width, 3);
}

TEST(KeyValueBindingTest, BindingThroughAChildFollowsAReplacedChild)
{
    Item owner, target;
    owner.child = std::make_unique<Item>();
    owner.child->name = QStringLiteral("first");
    target.bind(QStringLiteral("name"), &owner, QStringLiteral("child.name"));
    EXPECT_EQ(target.name, QStringLiteral("first"));
    owner.child->setValueForKey(QStringLiteral("second"), QStringLiteral("name"));
    EXPECT_EQ(target.name, QStringLiteral("second"));

    auto replacement = std::make_unique<Item>();
    replacement->name = QStringLiteral("third");
    owner.replaceChild(std::move(replacement));
    EXPECT_EQ(target.name, QStringLiteral("third"));
    owner.child->setValueForKey(QStringLiteral("fourth"), QStringLiteral("name"));
    EXPECT_EQ(target.name, QStringLiteral("fourth"));
}

TEST(KeyValueBindingTest, EitherSideMayGoAwayFirst)
{
    auto target = std::make_unique<Item>();
    {
        Item source;
        target->bind(QStringLiteral("width"), &source, QStringLiteral("width"));
        EXPECT_TRUE(target->isBound(QStringLiteral("width")));
    }
    EXPECT_FALSE(target->isBound(QStringLiteral("width")));
    target->unbind(QStringLiteral("width"));

    Item source;
    target->bind(QStringLiteral("width"), &source, QStringLiteral("width"));
    target.reset();
    source.setValueForKey(3.0, QStringLiteral("width"));
    EXPECT_EQ(source.width, 3);
}

TEST(KeyValueBindingTest, CopiesCarryNoBindings)
{
    Item source, target;
    target.bind(QStringLiteral("width"), &source, QStringLiteral("width"));
    const KeyValueObject &bound = target;
    KeyValueObject copy = bound;
    EXPECT_TRUE(copy.bindings().isEmpty());
    source.setValueForKey(6.0, QStringLiteral("width"));
    EXPECT_EQ(target.width, 6);
}

} // namespace
