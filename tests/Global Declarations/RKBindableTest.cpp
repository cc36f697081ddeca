#include "Global Declarations/RKBindable.h"

#include <gtest/gtest.h>

namespace {

const QStringList kShadowKeys = {QStringLiteral("kShadowColorKey"),
                                 QStringLiteral("kShadowHorizontalOffsetKey"),
                                 QStringLiteral("kShadowBlurkey")};

// A panel holding its shadow style in a dictionary field.
class ShadowPanel : public RKBindable {
public:
    QVariantMap mShadowPropDict{{QStringLiteral("kShadowColorKey"), QStringLiteral("black")},
                                {QStringLiteral("kShadowHorizontalOffsetKey"), 3.0},
                                {QStringLiteral("kShadowBlurkey"), 2.0}};

    QStringList bindableKeyPaths() const override
    {
        QStringList paths = RKBindable::bindableKeyPaths();
        for (const QString &key : kShadowKeys)
            paths.append(QStringLiteral("mShadowPropDict.") + key);
        return paths;
    }
    QVariant valueForKey(const QString &key) const override
    {
        if (key == QLatin1String("mShadowPropDict"))
            return mShadowPropDict;
        return RKBindable::valueForKey(key);
    }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        if (key != QLatin1String("mShadowPropDict"))
            return RKBindable::setValueForKey(value, key);
        mShadowPropDict = value.toMap();
        didChangeValueForKey(key);
    }
    void setEntry(const QString &key, const QVariant &value)
    {
        setValueForKeyPath(value, QStringLiteral("mShadowPropDict.") + key);
    }
};

// An annotation with the matching plain properties.
class ShadowedObject : public RKBindable {
public:
    QVariantMap values{{QStringLiteral("shadowColor"), QStringLiteral("red")},
                       {QStringLiteral("horizontalOffset"), 8.0},
                       {QStringLiteral("shadowBlurRadius"), 5.0}};
    std::optional<QStringList> perObjectList;

    QStringList bindableKeyPaths() const override
    {
        return RKBindable::bindableKeyPaths() + QStringList{QStringLiteral("shadowColor"),
                                                            QStringLiteral("horizontalOffset"),
                                                            QStringLiteral("shadowBlurRadius")};
    }
    std::optional<QStringList> bindableKeyPathsForObject(const RKBindable *) const override
    {
        return perObjectList;
    }
    QVariant valueForKey(const QString &key) const override { return values.value(key); }
    void setValueForKey(const QVariant &value, const QString &key) override
    {
        values.insert(key, value);
        didChangeValueForKey(key);
    }
};

TEST(RKBindableTest, EmptyListMakesNoBindings)
{
    RKBindable plain;
    ShadowPanel panel;
    plain.bind(&panel);
    panel.bind(&plain);
    EXPECT_TRUE(panel.bindings().isEmpty());
    EXPECT_TRUE(plain.bindings().isEmpty());
}

TEST(RKBindableTest, TwoCallsMakeTwoWayBinding)
{
    ShadowPanel panel;
    ShadowedObject object;

    object.bind(&panel);
    // The panel now shows the object's style, entry by entry of its dictionary.
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowBlurkey")).toDouble(), 5.0);
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowColorKey")).toString(),
              QStringLiteral("red"));
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 1.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 5.0);

    panel.bind(&object);
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 7.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 7.0);
    object.setValueForKey(QStringLiteral("blue"), QStringLiteral("shadowColor"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowColorKey")).toString(),
              QStringLiteral("blue"));
    // Other entries are not disturbed by one entry's change.
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 8.0);
}

TEST(RKBindableTest, UnBindRemovesOnlyTheArgumentsBindings)
{
    ShadowPanel panel;
    ShadowedObject object;
    object.bind(&panel);
    panel.bind(&object);

    // The object receives unBind with the panel: the panel stops following the object.
    object.unBind(&panel);
    object.setValueForKey(4.0, QStringLiteral("horizontalOffset"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowHorizontalOffsetKey")).toDouble(), 8.0);
    panel.setEntry(QStringLiteral("kShadowHorizontalOffsetKey"), 11.0);
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 11.0);

    panel.unBind(&object);
    panel.setEntry(QStringLiteral("kShadowHorizontalOffsetKey"), 12.0);
    EXPECT_EQ(object.values.value(QStringLiteral("horizontalOffset")).toDouble(), 11.0);

    // Rebinding the pair restores both directions.
    object.bind(&panel);
    panel.bind(&object);
    panel.setEntry(QStringLiteral("kShadowBlurkey"), 9.0);
    EXPECT_EQ(object.values.value(QStringLiteral("shadowBlurRadius")).toDouble(), 9.0);
    object.setValueForKey(6.0, QStringLiteral("shadowBlurRadius"));
    EXPECT_EQ(panel.mShadowPropDict.value(QStringLiteral("kShadowBlurkey")).toDouble(), 6.0);
}

TEST(RKBindableTest, BindObjectUsesPerCounterpartLists)
{
    ShadowedObject a, b;
    a.perObjectList = QStringList{QStringLiteral("shadowBlurRadius")};
    b.perObjectList = QStringList{QStringLiteral("horizontalOffset")};
    a.bindObject(&b);
    b.bindObject(&a);
    // b's offset follows a's blur radius and the other way round; nothing else is bound.
    EXPECT_EQ(b.values.value(QStringLiteral("horizontalOffset")).toDouble(), 5.0);
    EXPECT_EQ(b.bindings(), QStringList{QStringLiteral("horizontalOffset")});
    EXPECT_EQ(a.bindings(), QStringList{QStringLiteral("shadowBlurRadius")});
    a.setValueForKey(2.0, QStringLiteral("shadowBlurRadius"));
    EXPECT_EQ(b.values.value(QStringLiteral("horizontalOffset")).toDouble(), 2.0);

    a.unBindObject(&b);
    b.unBindObject(&a);
    EXPECT_TRUE(a.bindings().isEmpty());
    EXPECT_TRUE(b.bindings().isEmpty());
}

} // namespace
